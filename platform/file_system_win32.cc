// Win32 file system: FindFirstFileA/FindNextFileA listings, C streams for
// reading, handle information for file identity.
#include "platform/file_system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

const char kPathSeparator = '\\';
const size_t kMaxPathLength = MAX_PATH - 1;
const size_t kMaxRootLength = MAX_PATH - 4;

namespace {

// "FindFirstFileA failed: <system text> (error 3)"
std::string Win32ErrorText(const char* api, DWORD code) {
  char text[512] = {0};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) {
    text[--n] = 0;
  }
  std::string result = std::string(api) + " failed: ";
  result += n > 0 ? text : "error";
  result += " (error " + std::to_string(code) + ")";
  return result;
}

uint64_t EntrySize(const WIN32_FIND_DATAA& data) {
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void FillEntry(const WIN32_FIND_DATAA& data, FolderEntry* entry) {
  entry->name = data.cFileName;
  entry->nameLength = std::strlen(data.cFileName);
  entry->isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry->isFolderLink = false;
  entry->size = entry->isFolder ? 0 : EntrySize(data);
}

}  // namespace

struct FolderListing::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data;
  bool firstPending = false;
  bool failed = false;

  void Close() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

FolderListing::FolderListing() : impl_(new Impl) {}
FolderListing::~FolderListing() { impl_->Close(); }

bool FolderListing::Open(const std::string& folder, std::string* error) {
  impl_->Close();
  impl_->failed = false;
  std::string pattern = folder + "*.*";
  impl_->handle = FindFirstFileA(pattern.c_str(), &impl_->data);
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // An empty folder still lists "." and "..": nothing found means the
    // folder itself is missing or unreadable.
    *error = Win32ErrorText("FindFirstFileA", code);
    return false;
  }
  impl_->firstPending = true;
  return true;
}

bool FolderListing::Next(FolderEntry* entry) {
  if (impl_->handle == INVALID_HANDLE_VALUE) return false;
  if (impl_->firstPending) {
    impl_->firstPending = false;
  } else if (!FindNextFileA(impl_->handle, &impl_->data)) {
    impl_->failed = GetLastError() != ERROR_NO_MORE_FILES;
    impl_->Close();
    return false;
  }
  FillEntry(impl_->data, entry);
  return true;
}

bool FolderListing::failed() const { return impl_->failed; }

// Files open by path here: the listing holds nothing to open them by.
bool FolderListing::ReadFile(const FolderEntry&, const std::string& path,
                             char* buffer, uint64_t size, std::string* error) {
  return ReadWholeFile(path, buffer, size, error);
}

void FolderListing::ReleaseFolder() {}

bool LookUpEntry(const std::string& path, FolderEntry* entry,
                 std::string* storedName, std::string* error) {
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(path.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = Win32ErrorText("FindFirstFileA", GetLastError());
    return false;
  }
  FindClose(handle);
  *storedName = data.cFileName;
  FillEntry(data, entry);
  entry->name = storedName->c_str();
  return true;
}

bool ReadWholeFile(const std::string& path, char* buffer, uint64_t size,
                   std::string* error) {
  // fopen leaves other programs free to read and write the file meanwhile.
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  size_t got = std::fread(buffer, 1, static_cast<size_t>(size), stream);
  std::fclose(stream);
  if (got < size) {
    *error = "gave " + std::to_string(got) + " of " + std::to_string(size) +
             " bytes";
    return false;
  }
  return true;
}

AppendFailure AppendFileData(std::FILE* stream, const std::string& path,
                             uint64_t size, std::string* error) {
  std::FILE* source = std::fopen(path.c_str(), "rb");
  if (!source) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return AppendFailure::kSource;
  }
  // One chunk at a time, so that a large file never needs its size in memory.
  constexpr size_t kChunk = 1 << 20;
  static std::vector<char> buffer(kChunk);
  AppendFailure failure = AppendFailure::kNone;
  for (uint64_t done = 0; done < size;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - done));
    size_t got = std::fread(buffer.data(), 1, want, source);
    if (got < want && std::ferror(source)) {
      *error = std::string("cannot read: ") + std::strerror(errno);
      failure = AppendFailure::kSource;
      break;
    }
    if (got > 0 && std::fwrite(buffer.data(), 1, got, stream) != got) {
      *error = std::strerror(errno);
      failure = AppendFailure::kTarget;
      break;
    }
    done += got;
    if (got < want) {
      *error = "gave " + std::to_string(done) + " of " + std::to_string(size) + " bytes";
      failure = AppendFailure::kSource;
      break;
    }
  }
  std::fclose(source);
  return failure;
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

namespace {

bool IdentifyHandle(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  HANDLE handle = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = IdentifyHandle(handle, identity);
  CloseHandle(handle);
  return ok;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE) return false;
  return IdentifyHandle(handle, identity);
}

std::FILE* CreateNewFile(const std::string& path, std::string* error) {
  HANDLE handle = CreateFileA(
      path.c_str(), GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = Win32ErrorText("CreateFileA", GetLastError());
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileA(path.c_str());
    *error = "_open_osfhandle failed";
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (!stream) {
    _close(fd);
    DeleteFileA(path.c_str());
    *error = "_fdopen failed";
  }
  return stream;
}

bool ReplaceFileWith(const std::string& to, const std::string& from,
                     std::string* error) {
  if (MoveFileExA(from.c_str(), to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  *error = Win32ErrorText("MoveFileExA", GetLastError());
  return false;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

std::string LastErrorText() { return std::strerror(errno); }

}  // namespace platform
