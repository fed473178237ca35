#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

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

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the names of a full path begin, after its root: "C:\",
// "\\server\share\", either behind the prefix "\\?\" (or "\\?\UNC\").
size_t RootLength(const std::wstring& path) {
  size_t at = 0;
  bool unc = false;
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    at = 8;
    unc = true;
  } else if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) {
    at = 4;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    at = 2;
    unc = true;
  }
  if (!unc) {
    // A drive and its separator; any other root ends at its first separator.
    size_t end = path.find_first_of(L"\\/", at);
    return end == std::wstring::npos ? path.size() : end + 1;
  }
  // The server's name and the share's.
  for (int names = 0; names < 2 && at < path.size(); ++names) {
    size_t end = path.find_first_of(L"\\/", at);
    at = end == std::wstring::npos ? path.size() : end + 1;
  }
  return at;
}

bool IsMissingError(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
         code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME || code == ERROR_INVALID_DRIVE;
}

}  // namespace

std::string StoredSpelling(const std::string& path, size_t count, Presence* last) {
  *last = Presence::kUnknown;
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) return path;
  const size_t root = RootLength(wide);
  // The components' spans, the last first.
  std::vector<std::pair<size_t, size_t>> names;
  size_t end = wide.size();
  while (names.size() < count && end > root) {
    size_t start = end;
    while (start > root && !IsSeparator(wide[start - 1])) --start;
    names.emplace_back(start, end);
    end = start > root ? start - 1 : root;
  }
  if (wide.empty() || IsSeparator(wide.back())) names.clear();
  // From the first of them to the last, so that each lookup goes through
  // the stored names of the folders above it.
  size_t shift = 0;  // how much longer the names stored so far made the path
  for (size_t i = names.size(); i-- > 0;) {
    const size_t start = names[i].first + shift, length = names[i].second - names[i].first;
    if (length == 0) continue;
    // FindFirstFileW takes < > " as wildcards too; no stored name holds one.
    const bool wildcard = wide.find_first_of(L"*?<>\"", start) < start + length;
    WIN32_FIND_DATAW data;
    DWORD code = ERROR_INVALID_NAME;
    if (!wildcard) {
      FindHandle find(FindFirstFileW(ExtendedLengthPath(wide.substr(0, start + length)).c_str(), &data));
      code = find.valid() ? ERROR_SUCCESS : GetLastError();
    }
    if (i == 0) {
      if (code == ERROR_SUCCESS) *last = Presence::kThere;
      if (IsMissingError(code)) *last = Presence::kMissing;
    }
    if (code != ERROR_SUCCESS) continue;
    const std::wstring stored = data.cFileName;
    wide.replace(start, length, stored);
    shift += stored.size() - length;
  }
  return WideToUtf8Keeping(wide);
}

}  // namespace platform
