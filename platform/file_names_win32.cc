#include <windows.h>

#include <string>

#include "platform/file_names.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"

namespace platform {

// The file system's own rule: an ordinal comparison after upper-casing,
// which is what CompareStringOrdinal with bIgnoreCase does.
bool SameFileName(std::string_view a, std::string_view b) {
  std::wstring x, y;
  if (!Utf8ToWide(a, &x) || !Utf8ToWide(b, &y)) return a == b;
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()),
                              TRUE) == CSTR_EQUAL;
}

bool ResolveDotComponents(const std::string& path, std::string* resolved, std::string* error) {
  std::wstring wide;
  if (!ToWide(path, &wide, error)) return false;
  std::wstring full = FullPathOf(wide);
  if (full.empty()) {
    *error = SystemErrorText(GetLastError());
    return false;
  }
  *resolved = WideToUtf8Keeping(full);
  return true;
}

}  // namespace platform
