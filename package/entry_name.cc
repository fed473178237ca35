#include "package/entry_name.h"

#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "package/display_text.h"

namespace package {

namespace {

std::string Quoted(std::string_view text) { return "\"" + DisplayText(text) + "\""; }

// "C:", "C:\\..." or "C:/...": a drive. "a:b" is no drive but a name with a
// colon, which the name rule refuses as such.
bool IsDriveLetterStart(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         (text.size() == 2 || text[2] == '\\' || text[2] == '/');
}

// A COM or LPT port number: 1-9, or the superscripts ¹ ² ³ (UTF-8), which
// Windows takes as port numbers too.
bool IsPortNumber(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Windows opens a device for these names whatever follows the first dot, and
// it drops blanks before that dot first ("NUL .txt" is NUL).
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base::EqualsIgnoringAsciiCase(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  std::string_view port = stem.substr(0, 3);
  return (base::EqualsIgnoringAsciiCase(port, "COM") || base::EqualsIgnoringAsciiCase(port, "LPT")) &&
         IsPortNumber(stem.substr(3));
}

}  // namespace

bool IsForbiddenNameByte(unsigned char c) { return c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr; }

std::string ByteText(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

std::string RootedPathFault(std::string_view text) {
  if (IsDriveLetterStart(text)) return "begins with a drive letter";
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) return "is an absolute path";
  return "";
}

std::string NameFault(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is " + Quoted(name);
  for (char c : name) {
    if (c == ':') return "holds a ':' (a drive or a stream)";
    if (IsForbiddenNameByte(static_cast<unsigned char>(c))) {
      return "holds the byte " + ByteText(static_cast<unsigned char>(c)) + ", which a file name cannot hold";
    }
  }
  char last = name.back();
  if (last == '.' || last == ' ') return std::string("ends in ") + (last == '.' ? "a dot" : "a space");
  if (IsDeviceName(name)) return "is the device name " + Quoted(name);
  return "";
}

std::string PackageBytesFault(std::string_view bytes) {
  if (bytes.find('\\') != std::string_view::npos) return "a byte 0x5C, which reads as a backslash";
  return "";
}

}  // namespace package
