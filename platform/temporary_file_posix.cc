// POSIX temporary files: the mark of a live one is an exclusive flock held
// on it, which the kernel lets go of when the process ends, however it
// ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_files.h"
#include "platform/temporary_file.h"

namespace platform {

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

bool CheckPackageTarget(const std::string& folder, const std::string& name, std::string* error) {
  const std::string path = folder.empty() ? "." : folder;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = errno == ENOENT ? "no such folder" : errno == ENOTDIR ? "not a folder" : ErrnoText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = "not a folder";
    return false;
  }
  // Adding a name takes write and search permission on the folder, and a
  // file system that is not read-only.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *error = "cannot add files to the folder: " + ErrnoText(errno);
    return false;
  }
  if (stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = "a folder has the package's name";
    return false;
  }
  return true;
}

bool MakeFolders(const std::string& folder, std::string* failedFolder, std::string* reason) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // ELOOP: a link above that leads round in a circle, which the folder
  // above names.
  if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
    // The folder above first (which names a file that stands in the way),
    // then this one again.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        !MakeFolders(path.substr(0, slash), failedFolder, reason)) {
      return false;
    }
    if (mkdir(path.c_str(), 0777) == 0) return true;
  }
  const int code = errno;
  *failedFolder = path;
  if (code != EEXIST) {
    *reason = ErrnoText(code);
    return false;
  }
  // Made meanwhile by another process: as good as made here.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // A file, or a link that leads to no folder (nowhere, or round in a
  // circle): an entry of that name is there either way.
  *reason = "a file has its name";
  return false;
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

}  // namespace platform
