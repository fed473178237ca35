/*
 * Queries file information through a handle and turns it into an identity: a path is opened just
 * for the query, while a stream lends the handle it already has.
 */
#include <windows.h>

#include "platform/file_identity.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

namespace platform {

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  std::wstring wide;
  std::string error;
  if (!ToWide(path, &wide, &error)) return false;
  // Access 0 asks for metadata without read rights, and FILE_FLAG_BACKUP_SEMANTICS is what lets
  // CreateFileW open a folder.
  Handle handle(CreateFileW(ExtendedLengthPath(wide).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) return false;
  *identity = IdentityOf(info);
  return true;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  HANDLE handle = StreamHandle(stream);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  *identity = IdentityOf(info);
  return true;
}

}  // namespace platform
