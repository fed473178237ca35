// Win32 file system, through the wide-character API only: paths arrive as
// UTF-8 and go to the system as UTF-16, names come back the same way, so a
// name is never bent into the ANSI code page on its way to a file.
//
// What wine 8 shows (seen on our machines): FindFirstFileW marks a POSIX
// link to a folder as FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
// with reparse tag 0, but a handle opened on it reports a plain folder; a
// link that leads nowhere is not listed at all; a folder is listed in
// wine's own case-insensitive order; a file named "nul.txt" or "AUX" opens
// the device. Hence the folder check on an open handle below and the
// file-type check on every handle a file is read from.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace platform {

const char kPathSeparator = '\\';
// The wide API's own limit of 32,767 units, less the prefix "\\?\UNC\"
// that long paths are given (ExtendedLengthPath) and the terminator.
const size_t kMaxPathLength = 32767 - 9;
const size_t kMaxRootLength = kMaxPathLength - 3;

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

size_t PathLength(std::string_view path) {
  // One UTF-16 unit per UTF-8 sequence, two for the four-byte ones (outside
  // the Basic Multilingual Plane); no conversion needed.
  size_t units = 0;
  for (char c : path) {
    unsigned char b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

namespace {

// The reparse tags of WSL's special files, which mingw's headers may lack.
constexpr DWORD kTagUnixSocket = 0x80000023;
constexpr DWORD kTagLinuxFifo = 0x80000024;
constexpr DWORD kTagLinuxCharDevice = 0x80000025;
constexpr DWORD kTagLinuxBlockDevice = 0x80000026;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool ToWide(const std::string& path, std::wstring* wide, std::string* error) {
  if (Utf8ToWide(path, wide)) return true;
  *error = "the path is not valid UTF-8";
  return false;
}

uint64_t Join64(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = Join64(info.nFileIndexHigh, info.nFileIndexLow);
  return identity;
}

// Where an open handle really leads, links resolved; empty when unknown.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      if (!path.empty() && path.back() == L'\\') path.pop_back();
      return WithoutExtendedLengthPrefix(path);
    }
    path.assign(n + 1, L'\0');  // n is the size needed, terminator included
  }
  return std::wstring();
}

HANDLE OpenForInformation(const std::wstring& path) {
  return CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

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
  // A folder too long to be walked is left out for its length; opening it
  // to compare final paths would only fail and misname it a link.
  if (path.size() + 1 > kMaxRootLength) {
    result.type = EntryType::kFolder;
    return result;
  }
  Handle folder(OpenForInformation(path));
  if (!folder.valid()) {
    result.problem = Win32ErrorText("CreateFileW", GetLastError());
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder.get(), &info)) {
    result.problem = Win32ErrorText("GetFileInformationByHandle", GetLastError());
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

// Where the folder that holds `path` really lies (links resolved), and the
// entry's name in it; false when the system cannot say.
bool LocateEntry(const std::wstring& path, std::wstring* folder, std::wstring* folderFinal,
                 std::wstring* name) {
  std::wstring full = FullPathOf(path);
  size_t namePart = full.find_last_of(L'\\');
  if (full.empty() || namePart == std::wstring::npos || namePart + 1 == full.size()) return false;
  folder->assign(full, 0, namePart + 1);
  name->assign(full, namePart + 1, std::wstring::npos);
  Handle handle(OpenForInformation(*folder));
  *folderFinal = handle.valid() ? FinalPath(handle.get()) : std::wstring();
  return true;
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
      *error = Win32ErrorText("CreateFileW", GetLastError());
      return false;
    }
    if (!GetFileInformationByHandle(handle.get(), &info)) {
      *error = Win32ErrorText("GetFileInformationByHandle", GetLastError());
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
    *error = Win32ErrorText("FindFirstFileW", code);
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

struct SourceFile::Impl {
  Handle handle;
  uint64_t size = 0;
  FileIdentity identity;
  FILETIME lastWrite{};
  std::vector<char> chunk;

  bool Open(const std::wstring& path, std::string* error);
  // Reads up to `want` bytes; false only on a read error.
  bool Read(char* buffer, uint64_t want, uint64_t* got, std::string* error);
  bool Rewind(std::string* error) {
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(handle.get(), zero, nullptr, FILE_BEGIN)) return true;
    *error = "cannot read: " + Win32ErrorText("SetFilePointerEx", GetLastError());
    return false;
  }
};

bool SourceFile::Impl::Open(const std::wstring& path, std::string* error) {
  const std::wstring longPath = ExtendedLengthPath(path);
  HANDLE opened = CreateFileW(longPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  DWORD code = GetLastError();
  handle.Reset(opened);
  if (!handle.valid()) {
    DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "cannot open: it is a folder, not a file";
    } else {
      *error = "cannot open: " + Win32ErrorText("CreateFileW", code);
    }
    return false;
  }
  // A device or pipe (wine opens "nul.txt" as the null device) is no file
  // to pack, whatever the name promised.
  DWORD type = GetFileType(handle.get());
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK) {
    *error = "cannot open: it is not a regular file (a device or a pipe)";
  } else if (!GetFileInformationByHandle(handle.get(), &info)) {
    *error = "cannot open: " + Win32ErrorText("GetFileInformationByHandle", GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "cannot open: it is a folder, not a file";
  } else {
    size = Join64(info.nFileSizeHigh, info.nFileSizeLow);
    identity = IdentityOf(info);
    lastWrite = info.ftLastWriteTime;
    return true;
  }
  handle.Reset();
  return false;
}

bool SourceFile::Impl::Read(char* buffer, uint64_t want, uint64_t* got, std::string* error) {
  *got = 0;
  while (*got < want) {
    DWORD ask = static_cast<DWORD>(std::min<uint64_t>(want - *got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(handle.get(), buffer + *got, ask, &read, nullptr)) {
      *error = "cannot read: " + Win32ErrorText("ReadFile", GetLastError());
      return false;
    }
    if (read == 0) break;
    *got += read;
  }
  return true;
}

SourceFile::SourceFile() : impl_(std::make_unique<Impl>()) {}
SourceFile::~SourceFile() = default;

bool SourceFile::Open(const std::string& path, std::string* error) {
  Close();
  std::wstring wide;
  return ToWide(path, &wide, error) && impl_->Open(wide, error);
}

void SourceFile::Close() {
  impl_->handle.Reset();
  impl_->size = 0;
  impl_->identity = FileIdentity();
}

uint64_t SourceFile::size() const { return impl_->size; }
const FileIdentity& SourceFile::identity() const { return impl_->identity; }

bool SourceFile::ReadAll(char* buffer, std::string* error) {
  if (!impl_->handle.valid()) {
    *error = "cannot read: the file is not open";
    return false;
  }
  if (!impl_->Rewind(error)) return false;
  uint64_t got = 0;
  if (!impl_->Read(buffer, impl_->size, &got, error)) return false;
  if (got < impl_->size) {
    *error = "gave " + std::to_string(got) + " of " + std::to_string(impl_->size) + " bytes";
    return false;
  }
  return true;
}

AppendFailure SourceFile::AppendTo(std::FILE* stream, std::string* error) {
  if (!impl_->handle.valid()) {
    *error = "cannot read: the file is not open";
    return AppendFailure::kSource;
  }
  if (!impl_->Rewind(error)) return AppendFailure::kSource;
  // The bytes go to the stream's file through its handle; the stream is
  // flushed first and told its new offset after.
  __int64 start = std::fflush(stream) == 0 ? _ftelli64(stream) : -1;
  HANDLE target =
      start < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (target == INVALID_HANDLE_VALUE) {
    *error = std::strerror(errno);
    return AppendFailure::kTarget;
  }
  constexpr uint64_t kChunk = 1 << 20;
  impl_->chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, std::max<uint64_t>(impl_->size, 1))));
  AppendFailure failure = AppendFailure::kNone;
  uint64_t done = 0;
  while (done < impl_->size) {
    uint64_t want = std::min<uint64_t>(impl_->chunk.size(), impl_->size - done);
    uint64_t got = 0;
    if (!impl_->Read(impl_->chunk.data(), want, &got, error)) {
      failure = AppendFailure::kSource;
      break;
    }
    DWORD written = 0;
    if (got > 0 && (!WriteFile(target, impl_->chunk.data(), static_cast<DWORD>(got), &written, nullptr) ||
                    written != got)) {
      *error = Win32ErrorText("WriteFile", GetLastError());
      failure = AppendFailure::kTarget;
      break;
    }
    done += got;
    if (got < want) {
      *error = "gave " + std::to_string(done) + " of " + std::to_string(impl_->size) + " bytes";
      failure = AppendFailure::kSource;
      break;
    }
  }
  if (_fseeki64(stream, start + static_cast<__int64>(done), SEEK_SET) != 0 &&
      failure == AppendFailure::kNone) {
    *error = std::strerror(errno);
    failure = AppendFailure::kTarget;
  }
  return failure;
}

bool SourceFile::Unchanged() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!impl_->handle.valid() || !GetFileInformationByHandle(impl_->handle.get(), &info)) return false;
  return Join64(info.nFileSizeHigh, info.nFileSizeLow) == impl_->size &&
         CompareFileTime(&info.ftLastWriteTime, &impl_->lastWrite) == 0;
}

namespace {

constexpr unsigned kFineGranularityMs = 50;
constexpr unsigned kWholeSecondGranularityMs = 2000;
constexpr int64_t kFileTimeUnitsPerMs = 10000;

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(Join64(time.dwHighDateTime, time.dwLowDateTime));
}

}  // namespace

unsigned SourceFile::TimestampGranularityMs() const {
  // A time with no fraction of a second comes from a file system that keeps
  // none (FAT keeps even seconds).
  return FileTimeValue(impl_->lastWrite) % (1000 * kFileTimeUnitsPerMs) == 0 ? kWholeSecondGranularityMs
                                                                             : kFineGranularityMs;
}

unsigned SourceFile::MillisecondsUntilSettled() const {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  int64_t ago = FileTimeValue(now) - FileTimeValue(impl_->lastWrite);
  int64_t granularity = TimestampGranularityMs() * kFileTimeUnitsPerMs;
  // A time far ahead of the clock is no write going on.
  if (ago >= granularity || ago <= -granularity) return 0;
  return static_cast<unsigned>((granularity - ago) / kFileTimeUnitsPerMs + 1);
}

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

// The listing knows no file's identity: the file is opened as a build
// opens it.
bool FolderListing::ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe,
                              std::string* error) {
  SourceFile file;
  if (!OpenFile(entry, path, &file, error)) return false;
  probe->identity = file.identity();
  probe->size = file.size();
  return true;
}

// Nothing is held open between listings: Windows opens by path anyway.
void FolderListing::ReleaseFolder() {}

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
      *error = Win32ErrorText("FindFirstFileW", GetLastError());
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

bool AbsolutePath(const std::string& path, std::string* absolute) {
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) return false;
  std::wstring full = FullPathOf(wide);
  if (full.empty()) return false;
  *absolute = WideToUtf8Keeping(full);
  return true;
}

bool TellStream(std::FILE* stream, uint64_t* position, std::string* error) {
  __int64 at = _ftelli64(stream);
  if (at < 0) {
    *error = std::strerror(errno);
    return false;
  }
  *position = static_cast<uint64_t>(at);
  return true;
}

bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error) {
  __int64 to = static_cast<__int64>(length);
  errno_t failed = std::fflush(stream) != 0 ? errno : _chsize_s(_fileno(stream), to);
  if (failed == 0 && _fseeki64(stream, to, SEEK_SET) != 0) failed = errno;
  if (failed != 0) {
    *error = std::strerror(failed);
    return false;
  }
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  std::wstring wide, unused;
  std::string error;
  if (!ToWide(path, &wide, &error)) return false;
  Handle handle(CreateFileW(ExtendedLengthPath(wide).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) return false;
  *identity = IdentityOf(info);
  return true;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  *identity = IdentityOf(info);
  return true;
}

// The temporary file is held without FILE_SHARE_DELETE: while this process
// has it open, no other can delete or rename it, which is what tells a live
// build's file from one a killed build left. DELETE access lets this
// process rename and remove it through its own handle.
struct TemporaryFile::Impl {
  std::wstring folder;
  std::wstring path;
  std::FILE* stream = nullptr;

  HANDLE handle() const { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }
  void Close() {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
  }
  void Remove() {
    if (stream == nullptr) return;
    FILE_DISPOSITION_INFO dispose{TRUE};
    bool disposed = SetFileInformationByHandle(handle(), FileDispositionInfo, &dispose, sizeof dispose) != 0;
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
    *error = Win32ErrorText("CreateFileW", code);
    return false;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    *error = std::string("_open_osfhandle failed: ") + std::strerror(errno);
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(handle);
    return false;
  }
  impl_->stream = _fdopen(fd, "wb");
  if (impl_->stream == nullptr) {
    *error = std::string("_fdopen failed: ") + std::strerror(errno);
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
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
    *error = Win32ErrorText("SetFileInformationByHandle", code);
    impl_->Remove();
    return false;
  }
  impl_->Close();
  if (MoveFileExW(impl_->path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *error = Win32ErrorText("MoveFileExW", GetLastError());
  DeleteFileW(impl_->path.c_str());
  return false;
}

void TemporaryFile::Discard() { impl_->Remove(); }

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
  FILE_DISPOSITION_INFO dispose{TRUE};
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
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

void IgnoreFileSizeSignal() {}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace platform
