// POSIX file system: opendir/readdir with fstatat, entries sorted as an NTFS
// folder lists them so that a tree packs the same bytes as on Windows; file
// data copied into a package by copy_file_range where the kernel has it.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ntfs_order.h"

namespace platform {

const char kPathSeparator = '/';
const size_t kMaxPathLength = PATH_MAX - 1;
const size_t kMaxRootLength = PATH_MAX - 4;

namespace {

struct ListedEntry {
  size_t nameOffset;
  size_t nameLength;
  bool isFolder;
  bool isFolderLink;
  uint64_t size;
};

}  // namespace

struct FolderListing::Impl {
  std::string folder;
  DIR* dir = nullptr;  // kept open after listing, for ReadFile
  std::string names;   // every name, each followed by a NUL
  std::vector<ListedEntry> entries;
  size_t next = 0;
  bool failed = false;

  void CloseFolder() {
    if (dir) closedir(dir);
    dir = nullptr;
  }
};

FolderListing::FolderListing() : impl_(new Impl) {}
FolderListing::~FolderListing() { impl_->CloseFolder(); }

bool FolderListing::Open(const std::string& folder, std::string* error) {
  impl_->CloseFolder();
  impl_->folder = folder;
  impl_->names.clear();
  impl_->entries.clear();
  impl_->next = 0;
  impl_->failed = false;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    *error = std::strerror(errno);
    return false;
  }
  impl_->dir = dir;
  int dirFd = dirfd(dir);
  for (;;) {
    errno = 0;
    dirent* d = readdir(dir);
    if (!d) {
      if (errno != 0) impl_->failed = true;
      break;
    }
    ListedEntry e{impl_->names.size(), std::strlen(d->d_name), false, false, 0};
    struct stat st;
    if (fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link to a file packs the file's content; a link to a folder is
      // reported, not entered.
      struct stat target;
      if (fstatat(dirFd, d->d_name, &target, 0) != 0) continue;
      if (S_ISDIR(target.st_mode)) {
        e.isFolderLink = true;
      } else {
        st = target;
      }
    }
    e.isFolder = S_ISDIR(st.st_mode);
    e.size = e.isFolder || e.isFolderLink ? 0 : static_cast<uint64_t>(st.st_size);
    impl_->names.append(d->d_name, e.nameLength + 1);
    impl_->entries.push_back(e);
  }
  const char* base = impl_->names.data();
  std::sort(impl_->entries.begin(), impl_->entries.end(),
            [base](const ListedEntry& a, const ListedEntry& b) {
              const char* x = base + a.nameOffset;
              const char* y = base + b.nameOffset;
              if (NtfsNameLess(x, a.nameLength, y, b.nameLength)) return true;
              if (NtfsNameLess(y, b.nameLength, x, a.nameLength)) return false;
              // Names that differ only in letter case: any fixed order
              // keeps two builds of one tree identical.
              return std::strcmp(x, y) < 0;
            });
  return true;
}

bool FolderListing::Next(FolderEntry* entry) {
  if (impl_->next >= impl_->entries.size()) return false;
  const ListedEntry& e = impl_->entries[impl_->next++];
  entry->name = impl_->names.data() + e.nameOffset;
  entry->nameLength = e.nameLength;
  entry->isFolder = e.isFolder;
  entry->isFolderLink = e.isFolderLink;
  entry->size = e.size;
  return true;
}

bool FolderListing::failed() const { return impl_->failed; }

void FolderListing::ReleaseFolder() { impl_->CloseFolder(); }

namespace {

std::string ShortFileText(uint64_t got, uint64_t size) {
  return "gave " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
}

// Reads exactly `size` bytes from `fd` and closes it.
bool ReadAndClose(int fd, char* buffer, uint64_t size, std::string* error) {
  uint64_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("cannot read: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  close(fd);
  if (got < size) {
    *error = ShortFileText(got, size);
    return false;
  }
  return true;
}

}  // namespace

bool FolderListing::ReadFile(const FolderEntry& entry, const std::string& path,
                             char* buffer, uint64_t size, std::string* error) {
  if (!impl_->dir) impl_->dir = opendir(impl_->folder.c_str());
  // Without the folder open, the path still leads to the file.
  if (!impl_->dir) return ReadWholeFile(path, buffer, size, error);
  int fd = openat(dirfd(impl_->dir), entry.name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  return ReadAndClose(fd, buffer, size, error);
}

bool LookUpEntry(const std::string& path, FolderEntry* entry,
                 std::string* storedName, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t slash = path.find_last_of('/');
  *storedName = slash == std::string::npos ? path : path.substr(slash + 1);
  entry->name = storedName->c_str();
  entry->nameLength = storedName->size();
  entry->isFolder = S_ISDIR(st.st_mode);
  entry->isFolderLink = false;
  entry->size = entry->isFolder ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

bool ReadWholeFile(const std::string& path, char* buffer, uint64_t size,
                   std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  return ReadAndClose(fd, buffer, size, error);
}

namespace {

// The way for what the kernel copy could not do. Reading and writing apart
// also tells a failing source from a failing target.
AppendFailure CopyThroughBuffer(int in, int out, uint64_t size, uint64_t* done,
                                std::string* error) {
  constexpr size_t kChunk = 1 << 20;
  static std::vector<char> buffer(kChunk);
  while (*done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - *done));
    ssize_t got = read(in, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::string("cannot read: ") + std::strerror(errno);
      return AppendFailure::kSource;
    }
    if (got == 0) {
      *error = ShortFileText(*done, size);
      return AppendFailure::kSource;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t n = write(out, buffer.data() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = std::strerror(errno);
        return AppendFailure::kTarget;
      }
      put += n;
    }
    *done += static_cast<uint64_t>(got);
  }
  return AppendFailure::kNone;
}

// The C library keeps its own idea of the offset, which writes past it
// leave stale: tell it where the file descriptor now stands.
bool ResyncStream(std::FILE* stream, std::string* error) {
  off_t now = lseek(fileno(stream), 0, SEEK_CUR);
  if (now < 0 || fseeko(stream, now, SEEK_SET) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

AppendFailure AppendFileData(std::FILE* stream, const std::string& path,
                             uint64_t size, std::string* error) {
  if (std::fflush(stream) != 0) {
    *error = std::strerror(errno);
    return AppendFailure::kTarget;
  }
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return AppendFailure::kSource;
  }
  int out = fileno(stream);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is an early end of the file; an error may be the kernel's refusal
    // of this pair of files. The buffered copy tells which.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  AppendFailure failure = AppendFailure::kNone;
  if (done < size) failure = CopyThroughBuffer(in, out, size, &done, error);
  close(in);
  if (!ResyncStream(stream, error)) return AppendFailure::kTarget;
  return failure;
}

bool TellStream(std::FILE* stream, uint64_t* position, std::string* error) {
  // Asked of the descriptor, not the C library, whose cached offset writes
  // by AppendFileData pass by.
  off_t at = std::fflush(stream) == 0 ? lseek(fileno(stream), 0, SEEK_CUR) : -1;
  if (at < 0) {
    *error = std::strerror(errno);
    return false;
  }
  *position = static_cast<uint64_t>(at);
  return true;
}

bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error) {
  if (std::fflush(stream) != 0 || ftruncate(fileno(stream), static_cast<off_t>(length)) != 0 ||
      fseeko(stream, static_cast<off_t>(length), SEEK_SET) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  identity->volume = static_cast<uint64_t>(st.st_dev);
  identity->index = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return false;
  identity->volume = static_cast<uint64_t>(st.st_dev);
  identity->index = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::FILE* CreateNewFile(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    *error = std::strerror(errno);
    close(fd);
    unlink(path.c_str());
  }
  return stream;
}

bool ReplaceFileWith(const std::string& to, const std::string& from,
                     std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(getpid());
}

std::string LastErrorText() { return std::strerror(errno); }

}  // namespace platform
