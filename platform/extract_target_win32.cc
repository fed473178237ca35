// Win32: every folder and file below the target is opened or created with
// NtCreateFile relative to the open handle of its parent (the native API's
// counterpart of openat), without following a reparse point. Each folder's
// handle is also asked where it really lies, since wine shows a POSIX
// symbolic link as a plain folder; that check is made on the handle the
// files are then created through, so nothing can be swapped in between. A
// new file that cannot be written whole is deleted through its own handle;
// a replaced file is written under a temporary name and renamed over the
// old one relative to the same parent handle.
#include <windows.h>
#include <winternl.h>

#include <cwchar>

#include "platform/extract_target.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

namespace platform {

namespace {

constexpr NTSTATUS kObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);

bool Succeeded(NTSTATUS status) { return status >= 0; }

std::string NativeErrorText(NTSTATUS status) { return SystemErrorText(RtlNtStatusToDosError(status)); }

// NtCreateFile of `name` relative to the folder `parent`.
NTSTATUS CreateRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG disposition,
                        ULONG options, Handle* result) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io;
  return NtCreateFile(result->out(), access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                      kShareAll, disposition,
                      options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info;
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

const char kLinkText[] = "a link, which extract does not follow";

// Writes every piece and closes the file; "" or why not.
std::string WriteContent(Handle* file, FileContent* content) {
  std::string_view piece;
  while (content->Next(&piece)) {
    while (!piece.empty()) {
      DWORD chunk = piece.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(piece.size());
      DWORD written = 0;
      if (!::WriteFile(file->get(), piece.data(), chunk, &written, nullptr) || written == 0) {
        return "cannot write: " + SystemErrorText(GetLastError());
      }
      piece.remove_prefix(written);
    }
  }
  if (content->failed()) return "not written: the package could not be read";
  return "";
}

}  // namespace

struct ExtractTarget::Impl {
  Handle root;
  std::wstring rootPath;  // where the root really lies
  std::vector<std::string> openNames;
  std::vector<Handle> openFolders;
  std::vector<std::wstring> openPaths;  // where each really lies
  unsigned temporaryCount = 0;

  HANDLE Parent() const { return openFolders.empty() ? root.get() : openFolders.back().get(); }
  const std::wstring& ParentPath() const { return openPaths.empty() ? rootPath : openPaths.back(); }

  static std::string Relative(const std::vector<std::string>& folders, size_t count,
                              const std::string& name) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += folders[i] + "\\";
    return path + name;
  }

  // True when `handle`, opened as `name` in the parent, is a plain entry
  // that lies there, not something reached through a link.
  bool LiesInParent(HANDLE handle, const std::wstring& name, std::wstring* path) const {
    if (IsReparsePoint(handle)) return false;
    *path = FinalPath(handle);
    // Wine cannot say where a folder past MAX_PATH lies (seen): there the
    // reparse point test above must do.
    if (path->empty() || ParentPath().empty()) return true;
    return SamePath(*path, ParentPath() + L"\\" + name);
  }

  bool EnterFolders(const std::vector<std::string>& folders, std::string* error) {
    size_t keep = 0;
    while (keep < openNames.size() && keep < folders.size() && openNames[keep] == folders[keep]) ++keep;
    openNames.resize(keep);
    openFolders.resize(keep);
    openPaths.resize(keep);
    for (size_t i = keep; i < folders.size(); ++i) {
      const std::string relative = Relative(folders, i + 1, "");
      std::wstring name;
      if (!Utf8ToWide(folders[i], &name)) {
        *error = relative + ": the name is not valid UTF-8";
        return false;
      }
      Handle folder;
      NTSTATUS status =
          CreateRelative(Parent(), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                         FILE_OPEN_IF, FILE_DIRECTORY_FILE, &folder);
      if (status == kNotADirectory) {
        *error = relative + ": is a file, not a folder";
        return false;
      }
      if (!Succeeded(status)) {
        *error = relative + ": cannot create: " + NativeErrorText(status);
        return false;
      }
      std::wstring path;
      if (!LiesInParent(folder.get(), name, &path)) {
        *error = relative + ": is " + kLinkText;
        return false;
      }
      openNames.push_back(folders[i]);
      openFolders.push_back(std::move(folder));
      openPaths.push_back(std::move(path));
    }
    return true;
  }

  // Opens the target folder `path` (`folder` as UTF-8), which exists.
  bool OpenRoot(const std::string& folder, const std::wstring& path, bool refuseLink, std::string* error) {
    root.Reset(CreateFileW(
        ExtendedLengthPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
        kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (refuseLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!root.valid()) {
      *error = "cannot open " + folder + ": " + SystemErrorText(GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(root.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "cannot open " + folder + ": it is not a folder";
      return false;
    }
    // Wine cannot say where a folder past MAX_PATH lies (seen): there, as
    // in the build's walk, the reparse point tests must do.
    rootPath = FinalPath(root.get());
    if (!refuseLink) return true;
    // The default folder is a plain name in the working directory, named by
    // the package: it must lie there, not be a link the name leads through.
    Handle current(CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::wstring currentPath = current.valid() ? FinalPath(current.get()) : std::wstring();
    if (IsReparsePoint(root.get()) || !current.valid() ||
        (!rootPath.empty() && !currentPath.empty() && !SamePath(rootPath, currentPath + L"\\" + path))) {
      *error = "cannot open " + folder + ": it is " + kLinkText;
      return false;
    }
    return true;
  }

  WriteOutcome Replace(const std::wstring& name, const std::string& relative, FileContent* content,
                       std::string* error) {
    Handle file;
    NTSTATUS status = kObjectNameCollision;
    for (int attempt = 0; attempt < 100 && status == kObjectNameCollision; ++attempt) {
      std::wstring temporary = L".quorvel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(temporaryCount++) + L".part";
      status = CreateRelative(Parent(), temporary, GENERIC_WRITE | DELETE, FILE_CREATE,
                              FILE_NON_DIRECTORY_FILE, &file);
    }
    if (!Succeeded(status)) {
      *error = relative + ": cannot create a temporary file beside it: " + NativeErrorText(status);
      return WriteOutcome::kFailed;
    }
    std::string why = WriteContent(&file, content);
    if (why.empty()) {
      // The rename replaces the name itself, whatever was put there meanwhile.
      std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
      auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
      rename->ReplaceIfExists = TRUE;
      rename->RootDirectory = Parent();
      rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
      std::wmemcpy(rename->FileName, name.data(), name.size());
      IO_STATUS_BLOCK io;
      status = NtSetInformationFile(file.get(), &io, rename, static_cast<ULONG>(buffer.size()),
                                    FileRenameInformation);
      if (Succeeded(status)) return WriteOutcome::kWritten;
      why = "cannot replace: " + NativeErrorText(status);
    }
    DeleteByHandle(file.get());
    *error = relative + ": " + why + "; the old file is left as it was";
    return WriteOutcome::kFailed;
  }
};

ExtractTarget::ExtractTarget() : impl_(std::make_unique<Impl>()) {}
ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::Open(const std::string& folder, bool refuseLink, std::string* error) {
  std::wstring path;
  if (!Utf8ToWide(folder, &path)) {
    *error = "cannot open " + folder + ": the path is not valid UTF-8";
    return false;
  }
  const std::wstring longPath = ExtendedLengthPath(path);
  const bool created = CreateDirectoryW(longPath.c_str(), nullptr) != 0;
  if (!created && GetLastError() != ERROR_ALREADY_EXISTS) {
    *error = "cannot create " + folder + ": " + SystemErrorText(GetLastError());
    return false;
  }
  if (impl_->OpenRoot(folder, path, refuseLink, error)) return true;
  // A target refused leaves no folder this call made.
  impl_->root.Reset(INVALID_HANDLE_VALUE);
  if (created) RemoveDirectoryW(longPath.c_str());
  return false;
}

WriteOutcome ExtractTarget::WriteFile(const std::vector<std::string>& folders, const std::string& name,
                                      FileContent* content, bool overwrite, std::string* error) {
  if (!impl_->EnterFolders(folders, error)) return WriteOutcome::kFailed;
  const std::string relative = Impl::Relative(folders, folders.size(), name);
  std::wstring wideName;
  if (!Utf8ToWide(name, &wideName)) {
    *error = relative + ": the name is not valid UTF-8";
    return WriteOutcome::kFailed;
  }
  Handle file;
  NTSTATUS status = CreateRelative(impl_->Parent(), wideName, GENERIC_WRITE | DELETE, FILE_CREATE,
                                   FILE_NON_DIRECTORY_FILE, &file);
  if (Succeeded(status)) {
    std::string why = WriteContent(&file, content);
    if (why.empty()) return WriteOutcome::kWritten;
    // The file is new, made by this call: nothing of it may stay.
    DeleteByHandle(file.get());
    *error = relative + ": " + why;
    return WriteOutcome::kFailed;
  }
  if (status == kFileIsADirectory) {
    *error = relative + ": is a folder, not a file";
    return WriteOutcome::kFailed;
  }
  if (status != kObjectNameCollision) {
    *error = relative + ": cannot create: " + NativeErrorText(status);
    return WriteOutcome::kFailed;
  }
  Handle existing;
  status = CreateRelative(impl_->Parent(), wideName, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, &existing);
  if (!Succeeded(status)) {
    *error = relative + ": exists, and cannot be opened: " + NativeErrorText(status);
    return WriteOutcome::kFailed;
  }
  FILE_STANDARD_INFO info;
  if (!GetFileInformationByHandleEx(existing.get(), FileStandardInfo, &info, sizeof info)) {
    *error = relative + ": exists, and " + SystemErrorText(GetLastError());
    return WriteOutcome::kFailed;
  }
  std::wstring path;
  bool link = !impl_->LiesInParent(existing.get(), wideName, &path);
  if (info.Directory && !link) {
    *error = relative + ": is a folder, not a file";
    return WriteOutcome::kFailed;
  }
  if (!overwrite) {
    *error = relative + (link ? std::string(": exists, as ") + kLinkText : std::string(": exists"));
    return WriteOutcome::kExists;
  }
  if (link) {
    *error = relative + ": is " + kLinkText + ", not a file";
    return WriteOutcome::kFailed;
  }
  // Its other names may lie outside the target and share its content.
  if (info.NumberOfLinks > 1) {
    *error = relative + ": has other names (hard links), so it is not overwritten";
    return WriteOutcome::kFailed;
  }
  existing.Reset(INVALID_HANDLE_VALUE);
  return impl_->Replace(wideName, relative, content, error);
}

}  // namespace platform
