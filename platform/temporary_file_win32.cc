// Win32 temporary files, through the wide-character API only. The file is
// held without FILE_SHARE_DELETE: while this process has it open, no other
// can delete or rename it, which is what tells a live build's file from one
// a killed build left. DELETE access lets this process rename and remove it
// through its own handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/temporary_file.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

namespace platform {

struct TemporaryFile::Impl {
  std::wstring folder;
  std::wstring path;
  std::FILE* stream = nullptr;

  HANDLE handle() const { return StreamHandle(stream); }
  void Close() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
  }
  void Remove() {
    if (stream == nullptr) return;
    bool disposed = DeleteByHandle(handle());
    Close();
    if (!disposed) DeleteFileW(path.c_str());
  }
};

TemporaryFile::TemporaryFile() : impl_(std::make_unique<Impl>()) {}
TemporaryFile::~TemporaryFile() { Discard(); }

bool TemporaryFile::Create(const std::string& folder, const std::string& name, bool* exists,
                           std::string* error) {
  Discard();
  *exists = false;
  if (!ToWide(folder, &impl_->folder, error)) return false;
  std::wstring wideName;
  if (!ToWide(name, &wideName, error)) return false;
  impl_->path = ExtendedLengthPath(impl_->folder + wideName);
  HANDLE handle = CreateFileW(impl_->path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                              FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    *exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    *error = SystemErrorText(code);
    return false;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *error = std::string("cannot write to it: ") + std::strerror(errno);
    DeleteByHandle(handle);
    CloseHandle(handle);
    return false;
  }
  impl_->stream = _fdopen(fd, "wb");
  if (impl_->stream == nullptr) {
    *error = std::string("cannot write to it: ") + std::strerror(errno);
    DeleteByHandle(handle);
    _close(fd);
    return false;
  }
  return true;
}

std::FILE* TemporaryFile::stream() const { return impl_->stream; }

bool TemporaryFile::Commit(const std::string& finalName, std::string* error) {
  if (impl_->stream == nullptr) {
    *error = "no temporary file to save";
    return false;
  }
  std::wstring target;
  if (!ToWide(finalName, &target, error)) {
    impl_->Remove();
    return false;
  }
  // A full path: the system reads a relative one against the working
  // directory, not against the file's folder.
  target = impl_->folder + target;
  std::wstring full = FullPathOf(target);
  if (!full.empty()) target = ExtendedLengthPath(full);
  if (std::fflush(impl_->stream) != 0) {
    *error = std::strerror(errno);
    impl_->Remove();
    return false;
  }
  // Renamed through the handle it is held by, so no other process can slip
  // in between. Wine 8 does this too (seen); a file system that cannot
  // gets the rename by name after the file is closed, where a build that
  // cleans up could at worst delete it, and the move then fails loudly.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.data(), rename->FileNameLength);
  if (SetFileInformationByHandle(impl_->handle(), FileRenameInfo, rename,
                                 static_cast<DWORD>(buffer.size()))) {
    impl_->Close();
    return true;
  }
  DWORD code = GetLastError();
  if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED && code != ERROR_CALL_NOT_IMPLEMENTED &&
      code != ERROR_INVALID_FUNCTION) {
    *error = SystemErrorText(code);
    impl_->Remove();
    return false;
  }
  impl_->Close();
  if (MoveFileExW(impl_->path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *error = SystemErrorText(GetLastError());
  DeleteFileW(impl_->path.c_str());
  return false;
}

void TemporaryFile::Discard() { impl_->Remove(); }

bool CheckPackageTarget(const std::string& folder, const std::string& name, std::string* error) {
  std::wstring wideFolder, wideName;
  if (!ToWide(folder, &wideFolder, error) || !ToWide(name, &wideName, error)) return false;
  const std::wstring path = ExtendedLengthPath(wideFolder.empty() ? L"." : wideFolder);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    *error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "no such folder"
             : code == ERROR_DIRECTORY                                    ? "not a folder"
                                                                          : SystemErrorText(code);
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *error = "not a folder";
    return false;
  }
  // The right to add a file, asked of the folder's own security.
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = "cannot add files to the folder: " + SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(handle);
  attributes = GetFileAttributesW(ExtendedLengthPath(wideFolder + wideName).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = "a folder has the package's name";
    return false;
  }
  return true;
}

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// `path` is full, without a separator at its end.
bool MakeFullFolders(const std::wstring& path, std::string* failedFolder, std::string* reason) {
  if (IsFolder(path)) return true;
  if (CreateDirectoryW(ExtendedLengthPath(path).c_str(), nullptr)) return true;
  DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    // The folder above first, then this one again; a root has none.
    const size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos && separator > 0 && path[separator - 1] != L':' &&
        !MakeFullFolders(path.substr(0, separator), failedFolder, reason)) {
      return false;
    }
    if (CreateDirectoryW(ExtendedLengthPath(path).c_str(), nullptr)) return true;
    code = GetLastError();
  }
  // Made meanwhile by another process: as good as made here.
  if (code == ERROR_ALREADY_EXISTS && IsFolder(path)) return true;
  *failedFolder = WideToUtf8Keeping(path);
  *reason = code == ERROR_ALREADY_EXISTS ? std::string("a file has its name") : SystemErrorText(code);
  return false;
}

}  // namespace

bool MakeFolders(const std::string& folder, std::string* failedFolder, std::string* reason) {
  std::wstring wide;
  if (!ToWide(folder, &wide, reason)) {
    *failedFolder = folder;
    return false;
  }
  std::wstring full = FullPathOf(wide);
  if (full.empty()) {
    *failedFolder = folder;
    *reason = SystemErrorText(GetLastError());
    return false;
  }
  // "out\con" is the console, not a folder in out: Windows makes the path
  // of a device name "\\.\con", where no folder can be made.
  if (full.rfind(L"\\\\.\\", 0) == 0) {
    *failedFolder = folder;
    *reason = "its name is the device name \"" + WideToUtf8Keeping(full.substr(4)) + "\"";
    return false;
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return MakeFullFolders(full, failedFolder, reason);
}

void RemoveAbandonedFile(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view head)>& isLeftover) {
  std::wstring path;
  std::string error;
  if (!ToWide(folder + name, &path, &error)) return;
  // Asking for DELETE fails with a sharing violation while a live build
  // holds the file, which shares no deletion: only what a dead one left
  // can be opened. Deleting by name is no good: wine's DeleteFileW on a
  // link to a file deletes the file the link leads to (seen with wine 8),
  // so a planted "quorvel-1-0.tmp" could take any file with it. The file
  // is deleted through its handle only when it is a plain file lying
  // where its name says.
  Handle file(CreateFileW(ExtendedLengthPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_READ_DATA,
                          kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return;
  }
  std::wstring parent, parentFinal, entryName;
  if (!LocateEntry(path, &parent, &parentFinal, &entryName) || parentFinal.empty() ||
      FinalPath(file.get()) != parentFinal + L'\\' + entryName) {
    return;
  }
  // Whatever the name, a file that holds something a build never writes is
  // the author's.
  char head[kAbandonedHeadSize];
  DWORD got = 0;
  if (!ReadFile(file.get(), head, sizeof head, &got, nullptr) || !isLeftover(std::string_view(head, got))) {
    return;
  }
  DeleteByHandle(file.get());
}

}  // namespace platform
