/*
 * Holds the handle and path steps that the Win32 file code builds on. LocateEntry splits a path
 * into folder and entry name and asks FinalPath where the folder really lies, so that a caller can
 * compare this with the final path of a file it has open.
 */
#include "platform/win32_files.h"

#include <io.h>

#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace platform {

bool ToWide(const std::string& path, std::wstring* wide, std::string* error) {
  if (Utf8ToWide(path, wide)) return true;
  *error = "the path is not valid UTF-8";
  return false;
}

// Widened before the shift, since a 32-bit value cannot be shifted by 32; high 1 and low 2 give
// 0x100000002.
uint64_t Join64(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = Join64(info.nFileIndexHigh, info.nFileIndexLow);
  return identity;
}

HANDLE StreamHandle(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      // The root of a drive ends in a backslash even here; without it "C:" joins with a backslash
      // and a name like any other folder.
      if (!path.empty() && path.back() == L'\\') path.pop_back();
      return WithoutExtendedLengthPrefix(path);
    }
    path.assign(n + 1, L'\0');  // n is the size needed, terminator included
  }
  return std::wstring();
}

HANDLE OpenForInformation(const std::wstring& path) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool LocateEntry(const std::wstring& path, std::wstring* folder, std::wstring* folderFinal,
                 std::wstring* name) {
  std::wstring full = FullPathOf(path);
  size_t namePart = full.find_last_of(L'\\');
  // A path that ends in a backslash, such as "C:\out\", names no entry and is refused.
  if (full.empty() || namePart == std::wstring::npos || namePart + 1 == full.size()) return false;
  // The backslash stays on the folder: "C:" alone would mean the current directory of that drive,
  // not its root.
  folder->assign(full, 0, namePart + 1);
  name->assign(full, namePart + 1, std::wstring::npos);
  Handle handle(OpenForInformation(*folder));
  *folderFinal = handle.valid() ? FinalPath(handle.get()) : std::wstring();
  // True even when the folder could not be opened; folderFinal is then empty, and callers must
  // check it.
  return true;
}

bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace platform
