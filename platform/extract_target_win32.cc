// Win32: Windows has no openat, so each folder on the way is created, then
// its attributes are read without following it, and a reparse point (a
// symbolic link or a junction) stops the write. Files are created with
// CREATE_NEW, which fails on any existing entry, links included.
#include <windows.h>

#include "platform/extract_target.h"

namespace platform {

namespace {

std::string Win32ErrorText(const char* api, DWORD code) {
  char text[512] = {0};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = 0;
  std::string result = std::string(api) + " failed: ";
  result += n > 0 ? text : "error";
  return result + " (error " + std::to_string(code) + ")";
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

struct ExtractTarget::Impl {
  std::string root;  // ends with a backslash
};

ExtractTarget::ExtractTarget() : impl_(std::make_unique<Impl>()) {}
ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::Open(const std::string& folder, std::string* error) {
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *error = "cannot create " + folder + ": " + Win32ErrorText("CreateDirectoryA", GetLastError());
    return false;
  }
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = "cannot open " + folder + ": " + Win32ErrorText("GetFileAttributesA", GetLastError());
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = "cannot open " + folder + ": it is not a folder";
    return false;
  }
  impl_->root = folder;
  if (impl_->root.back() != '\\' && impl_->root.back() != '/') impl_->root += '\\';
  return true;
}

WriteOutcome ExtractTarget::WriteFile(const std::vector<std::string>& folders, const std::string& name,
                                      std::string_view data, bool overwrite, std::string* error) {
  std::string relative;
  for (const std::string& folder : folders) {
    relative += folder + "\\";
    std::string path = impl_->root + relative;
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = relative + ": cannot create: " + Win32ErrorText("CreateDirectoryA", GetLastError());
      return WriteOutcome::kFailed;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      *error = relative + ": " + Win32ErrorText("GetFileAttributesA", GetLastError());
      return WriteOutcome::kFailed;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      *error = relative + ": is a link, which extract does not follow";
      return WriteOutcome::kFailed;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = relative + ": is not a folder";
      return WriteOutcome::kFailed;
    }
  }
  relative += name;
  const std::string path = impl_->root + relative;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      *error = relative + ": a folder of that name is there";
      return WriteOutcome::kFailed;
    }
    if (!overwrite) {
      *error = relative + ": exists";
      return WriteOutcome::kExists;
    }
    // DeleteFileA removes a symbolic link itself, not its target; a link to
    // a folder needs RemoveDirectoryA, which likewise leaves the target.
    BOOL removed =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
    if (!removed) {
      *error = relative + ": cannot replace: " + Win32ErrorText("DeleteFileA", GetLastError());
      return WriteOutcome::kFailed;
    }
  }
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    bool exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    *error = relative + ": " + (exists ? std::string("exists") : Win32ErrorText("CreateFileA", code));
    return exists ? WriteOutcome::kExists : WriteOutcome::kFailed;
  }
  if (!WriteAll(file.get(), data)) {
    *error = relative + ": cannot write: " + Win32ErrorText("WriteFile", GetLastError());
    return WriteOutcome::kFailed;
  }
  if (!CloseHandle(file.Release())) {
    *error = relative + ": cannot write: " + Win32ErrorText("CloseHandle", GetLastError());
    return WriteOutcome::kFailed;
  }
  return WriteOutcome::kWritten;
}

}  // namespace platform
