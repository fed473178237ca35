// The names Windows opens as a device rather than as a file or folder: the
// name rule refuses them, and a folder listing never opens an entry so
// named, which would reach the device.
#ifndef QUORVEL_BASE_DEVICE_NAME_H_
#define QUORVEL_BASE_DEVICE_NAME_H_

#include <string_view>

#include "base/ascii.h"

namespace base {

// A COM or LPT port number: 1-9, or the superscripts ¹ ² ³ (UTF-8), which
// Windows takes as port numbers too.
inline bool IsPortNumber(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (and COM/LPT with a superscript digit),
// CONIN$ and CONOUT$ in any ASCII letter case (`name` is UTF-8). Windows
// opens a device for these whatever follows the first dot, and it drops
// blanks before that dot first ("NUL .txt" is NUL).
inline bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsIgnoringAsciiCase(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  std::string_view port = stem.substr(0, 3);
  return (EqualsIgnoringAsciiCase(port, "COM") || EqualsIgnoringAsciiCase(port, "LPT")) &&
         IsPortNumber(stem.substr(3));
}

}  // namespace base

#endif  // QUORVEL_BASE_DEVICE_NAME_H_
