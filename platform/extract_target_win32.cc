// Win32: Windows has no openat, so every folder on the way and the file are
// opened by path, and each handle is then asked where it really leads
// (GetFinalPathNameByHandleA, which resolves links and junctions). Anything
// that leads elsewhere than the target folder plus the record's path went
// through a link and stops the write. Attributes alone are not enough: wine
// shows a POSIX symbolic link as a plain folder or file. An existing file is
// only ever overwritten in place through such a checked handle, never
// deleted by name, since deleting a link can remove what it points to.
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
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// Where an open handle really leads, links resolved; "" when unknown.
std::string FinalPath(HANDLE handle) {
  char path[32768];
  DWORD n = GetFinalPathNameByHandleA(handle, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

HANDLE OpenFolder(const std::string& path) {
  return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

const char kLinkText[] = ": is a link, which extract does not follow";

WriteOutcome WriteAndClose(Handle* file, const std::string& relative, std::string_view data,
                           std::string* error) {
  if (!WriteAll(file->get(), data)) {
    *error = relative + ": cannot write: " + Win32ErrorText("WriteFile", GetLastError());
    return WriteOutcome::kFailed;
  }
  if (!CloseHandle(file->Release())) {
    *error = relative + ": cannot write: " + Win32ErrorText("CloseHandle", GetLastError());
    return WriteOutcome::kFailed;
  }
  return WriteOutcome::kWritten;
}

}  // namespace

struct ExtractTarget::Impl {
  std::string root;       // as given, ending with a backslash
  std::string finalRoot;  // where it leads, without a trailing backslash

  // True when `handle`, opened at root + `relative`, is a plain entry that
  // lies there and was not reached through a link.
  bool LiesWhereExpected(HANDLE handle, const std::string& relative) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    return SameIgnoringAsciiCase(FinalPath(handle), finalRoot + "\\" + relative);
  }
};

ExtractTarget::ExtractTarget() : impl_(std::make_unique<Impl>()) {}
ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::Open(const std::string& folder, std::string* error) {
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *error = "cannot create " + folder + ": " + Win32ErrorText("CreateDirectoryA", GetLastError());
    return false;
  }
  // The target itself is the user's choice and may be reached through a
  // link; only what lies below it is checked.
  Handle root(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!root.valid()) {
    *error = "cannot open " + folder + ": " + Win32ErrorText("CreateFileA", GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(root.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = "cannot open " + folder + ": it is not a folder";
    return false;
  }
  impl_->finalRoot = FinalPath(root.get());
  if (impl_->finalRoot.empty()) {
    *error = "cannot open " + folder + ": " + Win32ErrorText("GetFinalPathNameByHandleA", GetLastError());
    return false;
  }
  if (impl_->finalRoot.back() == '\\') impl_->finalRoot.pop_back();
  impl_->root = folder;
  if (impl_->root.back() != '\\' && impl_->root.back() != '/') impl_->root += '\\';
  return true;
}

WriteOutcome ExtractTarget::WriteFile(const std::vector<std::string>& folders, const std::string& name,
                                      std::string_view data, bool overwrite, std::string* error) {
  std::string relative;
  for (const std::string& folder : folders) {
    relative += folder;
    std::string path = impl_->root + relative;
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = relative + "\\: cannot create: " + Win32ErrorText("CreateDirectoryA", GetLastError());
      return WriteOutcome::kFailed;
    }
    Handle opened(OpenFolder(path));
    if (!opened.valid()) {
      *error = relative + "\\: " + Win32ErrorText("CreateFileA", GetLastError());
      return WriteOutcome::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(opened.get(), &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = relative + "\\: is not a folder";
      return WriteOutcome::kFailed;
    }
    if (!impl_->LiesWhereExpected(opened.get(), relative)) {
      *error = relative + "\\" + kLinkText;
      return WriteOutcome::kFailed;
    }
    relative += "\\";
  }
  relative += name;
  const std::string path = impl_->root + relative;
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      *error = relative + ": " + Win32ErrorText("CreateFileA", code);
      return WriteOutcome::kFailed;
    }
    if (!overwrite) {
      *error = relative + ": exists";
      return WriteOutcome::kExists;
    }
    Handle existing(CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!existing.valid()) {
      *error = relative + ": cannot replace: " + Win32ErrorText("CreateFileA", GetLastError());
      return WriteOutcome::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(existing.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = relative + ": a folder of that name is there";
      return WriteOutcome::kFailed;
    }
    if (!impl_->LiesWhereExpected(existing.get(), relative)) {
      *error = relative + kLinkText;
      return WriteOutcome::kFailed;
    }
    // A file with other names (hard links) shares its content with them,
    // which may lie outside the target.
    if (info.nNumberOfLinks > 1) {
      *error = relative + ": has other names (hard links), so it is not overwritten";
      return WriteOutcome::kFailed;
    }
    if (!SetEndOfFile(existing.get())) {
      *error = relative + ": cannot replace: " + Win32ErrorText("SetEndOfFile", GetLastError());
      return WriteOutcome::kFailed;
    }
    return WriteAndClose(&existing, relative, data, error);
  }
  if (!impl_->LiesWhereExpected(file.get(), relative)) {
    *error = relative + kLinkText;
    return WriteOutcome::kFailed;
  }
  return WriteAndClose(&file, relative, data, error);
}

}  // namespace platform
