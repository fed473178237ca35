// Win32 folder listing, through the wide-character API only: paths arrive
// as UTF-8 and go to the system as UTF-16, names come back the same way, so
// a name is never bent into the ANSI code page on its way to a file.
//
// What wine 8 shows (seen on our machines): FindFirstFileW marks a POSIX
// link to a folder as FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
// with reparse tag 0, but a handle opened on it reports a plain folder; a
// link that leads nowhere is not listed at all; a folder is listed in
// wine's own case-insensitive order. Hence the folder check on an open
// handle below.
#include <windows.h>

#include <vector>

#include "base/device_name.h"
#include "platform/file_paths.h"
#include "platform/folder_listing.h"
#include "platform/source_file.h"
#include "platform/source_file_win32.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

namespace platform {

namespace {

// The reparse tags of WSL's special files, which mingw's headers may lack.
constexpr DWORD kTagUnixSocket = 0x80000023;
constexpr DWORD kTagLinuxFifo = 0x80000024;
constexpr DWORD kTagLinuxCharDevice = 0x80000025;
constexpr DWORD kTagLinuxBlockDevice = 0x80000026;

struct Classified {
  EntryType type = EntryType::kUnknown;
  std::string problem;
};

// What a listed entry is. A folder counts as a real one only when a handle
// opened on it (links followed) still lies at `parentFinal` + the name:
// anything else was reached through a link or junction, however the
// listing presented it.
Classified Classify(const WIN32_FIND_DATAW& data, const std::wstring& path, const std::wstring& parentFinal) {
  Classified result;
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const DWORD tag = reparse ? data.dwReserved0 : 0;
    const bool special = tag == kTagUnixSocket || tag == kTagLinuxFifo || tag == kTagLinuxCharDevice ||
                         tag == kTagLinuxBlockDevice;
    // Whether a file is regular is checked again on the handle it is read from.
    result.type = special ? EntryType::kOther : EntryType::kFile;
    return result;
  }
  if (reparse) {
    result.type = EntryType::kFolderLink;
    return result;
  }
  // Opening a folder named as a device would reach the device: its name
  // keeps it out of every package, so it is taken for what it is listed as.
  if (base::IsDeviceName(WideToUtf8Keeping(data.cFileName))) {
    result.type = EntryType::kFolder;
    return result;
  }
  // A folder too long to be walked is left out for its length; opening it
  // to compare final paths would only fail and misname it a link.
  if (path.size() + 1 > kMaxRootLength) {
    result.type = EntryType::kFolder;
    return result;
  }
  Handle folder(OpenForInformation(path));
  if (!folder.valid()) {
    result.problem = SystemErrorText(GetLastError());
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder.get(), &info)) {
    result.problem = SystemErrorText(GetLastError());
    return result;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    result.type = EntryType::kFolderLink;
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Replaced by a file since it was listed: it is read as one.
    result.type = EntryType::kFile;
  } else if (parentFinal.empty()) {
    result.type = EntryType::kFolder;  // where the system cannot say, the attributes must do
  } else {
    std::wstring expected = parentFinal + L'\\' + data.cFileName;
    std::wstring final = FinalPath(folder.get());
    // Wine cannot say where a folder past MAX_PATH lies (seen); its links
    // carry the reparse attribute in the listing, tested above.
    result.type = final.empty() || final == expected ? EntryType::kFolder : EntryType::kFolderLink;
  }
  return result;
}

struct ListedEntry {
  std::wstring wideName;
  std::string name;
  std::string packageName;
  bool nameConverts = false;
  EntryType type = EntryType::kUnknown;
  uint64_t size = 0;
  std::string problem;
};

bool IsDotName(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == 0) || (name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

}  // namespace

struct FolderListing::Impl {
  std::wstring folder;  // as given, ending with a separator
  FileIdentity identity;
  std::vector<ListedEntry> listed;
  std::vector<FolderEntry> entries;  // views into listed
  bool failed = false;
};

FolderListing::FolderListing() : impl_(std::make_unique<Impl>()) {}
FolderListing::~FolderListing() = default;

bool FolderListing::Open(const std::string& folder, const CodePage& codePage, std::string* error) {
  impl_->listed.clear();
  impl_->entries.clear();
  impl_->failed = false;
  impl_->identity = FileIdentity();
  if (!ToWide(folder, &impl_->folder, error)) return false;

  std::wstring parentFinal;
  {
    Handle handle(OpenForInformation(impl_->folder));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.valid()) {
      *error = SystemErrorText(GetLastError());
      return false;
    }
    if (!GetFileInformationByHandle(handle.get(), &info)) {
      *error = SystemErrorText(GetLastError());
      return false;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "it is not a folder";
      return false;
    }
    impl_->identity = IdentityOf(info);
    parentFinal = FinalPath(handle.get());
  }

  WIN32_FIND_DATAW data;
  FindHandle find(FindFirstFileW(ExtendedLengthPath(impl_->folder + L'*').c_str(), &data));
  if (!find.valid()) {
    DWORD code = GetLastError();
    // A drive's root lists no "." or "..": empty, not unreadable.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    *error = SystemErrorText(code);
    return false;
  }
  do {
    if (IsDotName(data.cFileName)) continue;
    ListedEntry entry;
    entry.wideName = data.cFileName;
    entry.name = WideToUtf8Keeping(entry.wideName);
    entry.nameConverts = codePage.FromUtf8(entry.name, &entry.packageName);
    if (!entry.nameConverts) entry.packageName.clear();
    Classified classified = Classify(data, impl_->folder + entry.wideName, parentFinal);
    entry.type = classified.type;
    entry.problem = std::move(classified.problem);
    entry.size = entry.type == EntryType::kFile ? Join64(data.nFileSizeHigh, data.nFileSizeLow) : 0;
    impl_->listed.push_back(std::move(entry));
  } while (FindNextFileW(find.get(), &data));
  // What was listed before an error is still handed out; failed() tells.
  impl_->failed = GetLastError() != ERROR_NO_MORE_FILES;
  // Every entry is in: the strings the views point into stay put from here.
  for (const ListedEntry& listed : impl_->listed) {
    impl_->entries.push_back({listed.name, listed.packageName, listed.nameConverts, listed.type, listed.size,
                              listed.problem, impl_->entries.size()});
  }
  return true;
}

std::vector<FolderEntry>& FolderListing::entries() { return impl_->entries; }

bool FolderListing::failed() const { return impl_->failed; }

const FileIdentity& FolderListing::identity() const { return impl_->identity; }

bool FolderListing::OpenFile(const FolderEntry& entry, const std::string& path, SourceFile* file,
                             std::string* error) {
  file->Close();
  // An entry of this listing is opened by its name exactly as listed.
  if (entry.listIndex < impl_->listed.size()) {
    const ListedEntry& listed = impl_->listed[entry.listIndex];
    if (entry.name.data() == listed.name.data())
      return file->impl_->Open(impl_->folder + listed.wideName, error);
  }
  return file->Open(path, error);
}

// Nothing is held open between listings: Windows opens by path anyway.
void FolderListing::ReleaseFolder() {}

// The listing knows no file's identity: the file is opened as a build
// opens it.
bool FolderListing::ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe,
                              std::string* error) {
  SourceFile file;
  if (!OpenFile(entry, path, &file, error)) return false;
  *probe = {file.identity(), file.size()};
  return true;
}

bool FolderListing::ProbeOpensFiles() { return true; }

bool LookUpEntry(const std::string& path, FolderEntry* entry, std::string* storedName, std::string* error) {
  std::wstring wide;
  if (!ToWide(path, &wide, error)) return false;
  // FindFirstFileW takes < > " as wildcards too, not only * and ?.
  size_t nameStart = wide.find_last_of(L"\\/:");
  nameStart = nameStart == std::wstring::npos ? 0 : nameStart + 1;
  if (wide.find_first_of(L"*?<>\"", nameStart) != std::wstring::npos) {
    *error = "the name holds a wildcard character";
    return false;
  }
  WIN32_FIND_DATAW data;
  {
    FindHandle find(FindFirstFileW(ExtendedLengthPath(wide).c_str(), &data));
    if (!find.valid()) {
      *error = SystemErrorText(GetLastError());
      return false;
    }
  }
  // The folder that holds the entry, for the link check.
  std::wstring parentPath, parentFinal, unused;
  LocateEntry(wide, &parentPath, &parentFinal, &unused);
  Classified classified = Classify(data, parentPath + data.cFileName, parentFinal);
  if (classified.type == EntryType::kUnknown) {
    *error = classified.problem;
    return false;
  }
  *storedName = WideToUtf8Keeping(data.cFileName);
  entry->name = *storedName;
  entry->packageName = std::string_view();
  entry->nameConverts = false;
  entry->type = classified.type;
  entry->size = entry->type == EntryType::kFile ? Join64(data.nFileSizeHigh, data.nFileSizeLow) : 0;
  entry->problem = std::string_view();
  return true;
}

bool ListNames(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::wstring wide;
  std::string error;
  if (!ToWide(folder, &wide, &error)) return false;
  WIN32_FIND_DATAW data;
  FindHandle find(FindFirstFileW(ExtendedLengthPath(wide + L'*').c_str(), &data));
  if (!find.valid()) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!IsDotName(data.cFileName)) names->push_back(WideToUtf8Keeping(data.cFileName));
  } while (FindNextFileW(find.get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace platform
