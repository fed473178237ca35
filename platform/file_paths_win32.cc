#include <windows.h>

#include "base/utf8.h"
#include "platform/file_paths.h"
#include "platform/wide_text.h"

namespace platform {

const char kPathSeparator = '\\';
// The wide API's own limit of 32,767 units, less the prefix "\\?\UNC\"
// that long paths are given (ExtendedLengthPath) and the terminator.
const size_t kMaxPathLength = 32767 - 9;
const size_t kMaxRootLength = kMaxPathLength - 3;

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string PathLengthText(size_t length) { return std::to_string(length) + " characters"; }

size_t PathLength(std::string_view path) {
  // One UTF-16 unit per UTF-8 sequence, two for the four-byte ones (outside
  // the Basic Multilingual Plane); no conversion needed.
  size_t units = 0;
  while (!path.empty()) {
    const size_t length = base::Utf8CharacterLength(path);
    units += length == 4 ? 2 : 1;
    path.remove_prefix(length);
  }
  return units;
}

std::string NameLengthFault(std::string_view name) {
  // NTFS and FAT take 255 UTF-16 units in a name.
  constexpr size_t kMaxNameLength = 255;
  const size_t length = PathLength(name);
  if (length <= kMaxNameLength) return "";
  return "is " + std::to_string(length) + " characters long, more than the " +
         std::to_string(kMaxNameLength) + " a name may have here";
}

bool AbsolutePath(const std::string& path, std::string* absolute) {
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) return false;
  std::wstring full = FullPathOf(wide);
  if (full.empty()) return false;
  *absolute = WideToUtf8Keeping(full);
  return true;
}

}  // namespace platform
