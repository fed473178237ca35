// POSIX file system: opendir/readdir with fstatat; files opened
// relative to their listed folder and read from one descriptor; file data
// copied into a package by copy_file_range where the kernel has it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_system.h"

namespace platform {

const char kPathSeparator = '/';
const size_t kMaxPathLength = PATH_MAX - 1;
const size_t kMaxRootLength = PATH_MAX - 4;

bool IsPathSeparator(char c) { return c == '/'; }

size_t PathLength(std::string_view path) { return path.size(); }

namespace {

std::string ErrnoText(int code) { return std::strerror(code); }

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// "" for an empty folder part, which stands for the working directory.
std::string FolderOrDot(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

struct ListedEntry {
  size_t nameOffset;  // into names: the name, a NUL, the package name, a NUL
  size_t nameLength;
  size_t packageNameLength;
  bool nameConverts;
  EntryType type;
  uint64_t size;
  std::string problem;
  FileIdentity identity;  // of the file a link leads to, for a link
};

// What a listed name is, read without following it; a link is followed
// once to learn what it leads to, never entered as a folder.
void ClassifyEntry(int dirFd, const char* name, ListedEntry* e) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    e->type = EntryType::kUnknown;
    e->problem = "cannot read its status: " + ErrnoText(errno);
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) != 0) {
      e->type = EntryType::kUnknown;
      e->problem = errno == ENOENT || errno == ELOOP
                       ? "a link that leads nowhere"
                       : "a link whose target cannot be read: " + ErrnoText(errno);
      return;
    }
    e->type = S_ISDIR(target.st_mode)   ? EntryType::kFolderLink
              : S_ISREG(target.st_mode) ? EntryType::kFile
                                        : EntryType::kOther;
    e->size = e->type == EntryType::kFile ? static_cast<uint64_t>(target.st_size) : 0;
    e->identity = IdentityOf(target);
    return;
  }
  e->type = S_ISDIR(st.st_mode)   ? EntryType::kFolder
            : S_ISREG(st.st_mode) ? EntryType::kFile
                                  : EntryType::kOther;
  e->size = e->type == EntryType::kFile ? static_cast<uint64_t>(st.st_size) : 0;
  e->identity = IdentityOf(st);
}

}  // namespace

struct FolderListing::Impl {
  std::string folder;
  DIR* dir = nullptr;  // kept open after listing, for OpenFile
  std::string names;
  std::vector<ListedEntry> listed;
  std::vector<FolderEntry> entries;  // views into names
  bool failed = false;
  FileIdentity identity;

  void CloseFolder() {
    if (dir) closedir(dir);
    dir = nullptr;
  }
};

FolderListing::FolderListing() : impl_(new Impl) {}
FolderListing::~FolderListing() { impl_->CloseFolder(); }

bool FolderListing::Open(const std::string& folder, const CodePage& codePage, std::string* error) {
  Impl& m = *impl_;
  m.CloseFolder();
  m.folder = folder;
  m.names.clear();
  m.listed.clear();
  m.entries.clear();
  m.failed = false;
  DIR* dir = opendir(FolderOrDot(folder).c_str());
  if (!dir) {
    *error = ErrnoText(errno);
    return false;
  }
  m.dir = dir;
  int dirFd = dirfd(dir);
  struct stat self;
  if (fstat(dirFd, &self) != 0) {
    *error = ErrnoText(errno);
    m.CloseFolder();
    return false;
  }
  m.identity = IdentityOf(self);
  std::string packageName;
  for (;;) {
    errno = 0;
    dirent* d = readdir(dir);
    if (!d) {
      if (errno != 0) m.failed = true;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    ListedEntry e{m.names.size(), std::strlen(d->d_name), 0, false, EntryType::kUnknown, 0, {}, {}};
    ClassifyEntry(dirFd, d->d_name, &e);
    e.nameConverts = codePage.FromUtf8(std::string_view(d->d_name, e.nameLength), &packageName);
    if (!e.nameConverts) packageName.clear();
    e.packageNameLength = packageName.size();
    m.names.append(d->d_name, e.nameLength + 1);
    m.names.append(packageName).push_back('\0');
    m.listed.push_back(std::move(e));
  }
  // The names are all in: their views stay put from here.
  for (const ListedEntry& e : m.listed) {
    const char* name = m.names.data() + e.nameOffset;
    m.entries.push_back({std::string_view(name, e.nameLength),
                         std::string_view(name + e.nameLength + 1, e.packageNameLength), e.nameConverts,
                         e.type, e.size, e.problem, m.entries.size()});
  }
  return true;
}

std::vector<FolderEntry>& FolderListing::entries() { return impl_->entries; }

bool FolderListing::failed() const { return impl_->failed; }

const FileIdentity& FolderListing::identity() const { return impl_->identity; }

void FolderListing::ReleaseFolder() { impl_->CloseFolder(); }

struct SourceFile::Impl {
  int fd = -1;
  struct stat opened;
  FileIdentity identity;
};

SourceFile::SourceFile() : impl_(new Impl) {}
SourceFile::~SourceFile() { Close(); }

void SourceFile::Close() {
  if (impl_->fd >= 0) close(impl_->fd);
  impl_->fd = -1;
}

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool TakeOpenedFile(int fd, struct stat* opened, int* into, FileIdentity* identity, std::string* error) {
  if (fd < 0) {
    *error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  if (fstat(fd, opened) != 0) {
    *error = "cannot read its status: " + ErrnoText(errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(opened->st_mode)) {
    *error =
        S_ISDIR(opened->st_mode) ? "a folder, not a file" : "not a regular file (a device, FIFO or socket)";
    close(fd);
    return false;
  }
  *into = fd;
  *identity = IdentityOf(*opened);
  return true;
}

std::string ShortFileText(uint64_t got, uint64_t size) {
  return "gave " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
}

}  // namespace

bool SourceFile::Open(const std::string& path, std::string* error) {
  Close();
  return TakeOpenedFile(open(path.c_str(), kOpenForReading), &impl_->opened, &impl_->fd, &impl_->identity,
                        error);
}

bool FolderListing::OpenFile(const FolderEntry& entry, const std::string& path, SourceFile* file,
                             std::string* error) {
  if (!impl_->dir) impl_->dir = opendir(FolderOrDot(impl_->folder).c_str());
  // Without the folder open, the path still leads to the file.
  if (!impl_->dir) return file->Open(path, error);
  file->Close();
  std::string name(entry.name);
  return TakeOpenedFile(openat(dirfd(impl_->dir), name.c_str(), kOpenForReading), &file->impl_->opened,
                        &file->impl_->fd, &file->impl_->identity, error);
}

bool FolderListing::ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe,
                              std::string* error) {
  if (!impl_->dir) impl_->dir = opendir(FolderOrDot(impl_->folder).c_str());
  if (!impl_->dir || entry.listIndex >= impl_->listed.size()) {
    SourceFile file;
    if (!file.Open(path, error)) return false;
    probe->identity = file.identity();
    probe->size = file.size();
    return true;
  }
  // The listing's status of the file stands for the one opening would
  // read; whether opening for reading would be refused is asked alone.
  std::string name(entry.name);
  if (faccessat(dirfd(impl_->dir), name.c_str(), R_OK, AT_EACCESS) != 0) {
    *error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  const ListedEntry& listed = impl_->listed[entry.listIndex];
  probe->identity = listed.identity;
  probe->size = listed.size;
  return true;
}

uint64_t SourceFile::size() const { return static_cast<uint64_t>(impl_->opened.st_size); }

const FileIdentity& SourceFile::identity() const { return impl_->identity; }

bool SourceFile::ReadAll(char* buffer, std::string* error) {
  // A file that grows meanwhile is caught by Unchanged, which the caller
  // asks next; reading on to its end here would cost a call per file.
  uint64_t size = this->size();
  uint64_t got = 0;
  while (got < size) {
    ssize_t n = read(impl_->fd, buffer + got, static_cast<size_t>(size - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read: " + ErrnoText(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  if (got < size) {
    *error = ShortFileText(got, size);
    return false;
  }
  return true;
}

bool SourceFile::Unchanged() const {
  struct stat now;
  const struct stat& then = impl_->opened;
  return fstat(impl_->fd, &now) == 0 && now.st_size == then.st_size &&
         now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

namespace {

constexpr unsigned kFineGranularityMs = 50;
constexpr unsigned kWholeSecondGranularityMs = 2000;

}  // namespace

unsigned SourceFile::TimestampGranularityMs() const {
  // A time with no fraction comes from a file system that keeps none.
  return impl_->opened.st_mtim.tv_nsec == 0 ? kWholeSecondGranularityMs : kFineGranularityMs;
}

unsigned SourceFile::MillisecondsUntilSettled() const {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec& written = impl_->opened.st_mtim;
  int64_t agoNs = (static_cast<int64_t>(now.tv_sec) - written.tv_sec) * 1000000000 +
                  (static_cast<int64_t>(now.tv_nsec) - written.tv_nsec);
  int64_t granularityNs = static_cast<int64_t>(TimestampGranularityMs()) * 1000000;
  // A time far ahead of the clock is no write going on.
  if (agoNs >= granularityNs || agoNs <= -granularityNs) return 0;
  return static_cast<unsigned>((granularityNs - agoNs) / 1000000 + 1);
}

namespace {

// The way for what the kernel copy could not do. Reading and writing apart
// also tells a failing source from a failing target.
AppendFailure CopyThroughBuffer(int in, int out, uint64_t size, uint64_t* done, std::string* error) {
  constexpr size_t kChunk = 1 << 20;
  std::vector<char> buffer(kChunk);
  while (*done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - *done));
    ssize_t got = read(in, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read: " + ErrnoText(errno);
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
        *error = ErrnoText(errno);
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
    *error = ErrnoText(errno);
    return false;
  }
  return true;
}

}  // namespace

AppendFailure SourceFile::AppendTo(std::FILE* stream, std::string* error) {
  if (std::fflush(stream) != 0) {
    *error = ErrnoText(errno);
    return AppendFailure::kTarget;
  }
  uint64_t size = this->size();
  int in = impl_->fd;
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
  if (!ResyncStream(stream, error)) return AppendFailure::kTarget;
  return failure;
}

bool LookUpEntry(const std::string& path, FolderEntry* entry, std::string* storedName, std::string* error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    *error = ErrnoText(errno);
    return false;
  }
  size_t slash = path.find_last_of('/');
  *storedName = slash == std::string::npos ? path : path.substr(slash + 1);
  entry->name = *storedName;
  entry->packageName = {};
  entry->nameConverts = false;
  entry->problem = {};
  entry->size = 0;
  // A link to a file stands for the file; a link to a folder is not
  // followed, as in a listing.
  bool link = S_ISLNK(st.st_mode);
  if (link && stat(path.c_str(), &st) != 0) {
    entry->type = EntryType::kUnknown;
    entry->problem = "a link that leads nowhere";
    return true;
  }
  entry->type = S_ISDIR(st.st_mode)   ? (link ? EntryType::kFolderLink : EntryType::kFolder)
                : S_ISREG(st.st_mode) ? EntryType::kFile
                                      : EntryType::kOther;
  if (entry->type == EntryType::kFile) entry->size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool AbsolutePath(const std::string& path, std::string* absolute) {
  if (!path.empty() && path[0] == '/') {
    *absolute = path;
    return true;
  }
  std::vector<char> folder(PATH_MAX);
  if (getcwd(folder.data(), folder.size()) == nullptr) return false;
  *absolute = folder.data();
  if (absolute->back() != '/') absolute->push_back('/');
  *absolute += path;
  return true;
}

bool TellStream(std::FILE* stream, uint64_t* position, std::string* error) {
  // Asked of the descriptor, not the C library, whose cached offset writes
  // by AppendTo pass by.
  off_t at = std::fflush(stream) == 0 ? lseek(fileno(stream), 0, SEEK_CUR) : -1;
  if (at < 0) {
    *error = ErrnoText(errno);
    return false;
  }
  *position = static_cast<uint64_t>(at);
  return true;
}

bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error) {
  if (std::fflush(stream) != 0 || ftruncate(fileno(stream), static_cast<off_t>(length)) != 0 ||
      fseeko(stream, static_cast<off_t>(length), SEEK_SET) != 0) {
    *error = ErrnoText(errno);
    return false;
  }
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

// The mark of a live temporary file is an exclusive flock held on it: the
// kernel lets go of it when the process ends, however it ends.
struct TemporaryFile::Impl {
  std::string folder, name;
  std::FILE* stream = nullptr;

  std::string Path() const { return folder + name; }
};

TemporaryFile::TemporaryFile() : impl_(new Impl) {}
TemporaryFile::~TemporaryFile() { Discard(); }

bool TemporaryFile::Create(const std::string& folder, const std::string& name, bool* exists,
                           std::string* error) {
  Discard();
  *exists = false;
  std::string path = folder + name;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *exists = errno == EEXIST;
    *error = ErrnoText(errno);
    return false;
  }
  // A cleaner may have taken the new file for an abandoned one between the
  // open and the lock: it is ours only if the name still leads to it.
  struct stat mine, named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &mine) != 0 || stat(path.c_str(), &named) != 0 ||
      mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
    close(fd);
    *exists = true;
    *error = "the new file was taken away";
    return false;
  }
  impl_->stream = fdopen(fd, "wb");
  if (!impl_->stream) {
    *error = ErrnoText(errno);
    unlink(path.c_str());
    close(fd);
    return false;
  }
  impl_->folder = folder;
  impl_->name = name;
  return true;
}

std::FILE* TemporaryFile::stream() const { return impl_->stream; }

bool TemporaryFile::Commit(const std::string& finalName, std::string* error) {
  // Renamed while still locked, so no cleaner can remove it on the way.
  bool ok = std::fflush(impl_->stream) == 0;
  if (ok) ok = std::rename(impl_->Path().c_str(), (impl_->folder + finalName).c_str()) == 0;
  if (!ok) {
    *error = ErrnoText(errno);
    Discard();
    return false;
  }
  bool closed = std::fclose(impl_->stream) == 0;
  impl_->stream = nullptr;
  if (!closed) *error = ErrnoText(errno);
  return closed;
}

void TemporaryFile::Discard() {
  if (!impl_->stream) return;
  unlink(impl_->Path().c_str());
  std::fclose(impl_->stream);
  impl_->stream = nullptr;
}

void RemoveAbandonedFile(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view head)>& isLeftover) {
  std::string path = folder + name;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  // Only a regular file that nobody holds, that holds what a build writes,
  // and only while the name still leads to the file that was checked.
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    char head[kAbandonedHeadSize];
    ssize_t got;
    do {
      got = pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got >= 0 && isLeftover(std::string_view(head, static_cast<size_t>(got))) &&
        lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      unlink(path.c_str());
    }
  }
  close(fd);
}

bool ListNames(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(FolderOrDot(folder).c_str());
  if (!dir) return false;
  names->clear();
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names->emplace_back(d->d_name);
  }
  closedir(dir);
  return true;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
