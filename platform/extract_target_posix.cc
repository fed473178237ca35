// POSIX: every step below the target goes through openat with O_NOFOLLOW,
// relative to the folder opened one step before, so no path is looked up
// twice and no link is followed.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/extract_target.h"

namespace platform {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string RelativePath(const std::vector<std::string>& folders, size_t count, const std::string& name) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += folders[i] + "/";
  return path + name;
}

// Why an entry met on the way cannot be entered: a link, or not a folder.
std::string EntryKindText(int parent, const std::string& name) {
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return "is a link, which extract does not follow";
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
  }
  return std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

struct ExtractTarget::Impl {
  Descriptor root;
};

ExtractTarget::ExtractTarget() : impl_(std::make_unique<Impl>()) {}
ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::Open(const std::string& folder, std::string* error) {
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  impl_->root.Reset(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (impl_->root.get() < 0) {
    *error = "cannot open " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

WriteOutcome ExtractTarget::WriteFile(const std::vector<std::string>& folders, const std::string& name,
                                      std::string_view data, bool overwrite, std::string* error) {
  Descriptor current(dup(impl_->root.get()));
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string& folder = folders[i];
    if (mkdirat(current.get(), folder.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = RelativePath(folders, i + 1, "") + ": cannot create: " + std::strerror(errno);
      return WriteOutcome::kFailed;
    }
    int next = openat(current.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *error = RelativePath(folders, i + 1, "") + ": " + EntryKindText(current.get(), folder);
      return WriteOutcome::kFailed;
    }
    current.Reset(next);
  }
  const std::string path = RelativePath(folders, folders.size(), name);
  struct stat info;
  if (fstatat(current.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(info.st_mode)) {
      *error = path + ": a folder of that name is there";
      return WriteOutcome::kFailed;
    }
    if (!overwrite) {
      *error = path + ": exists";
      return WriteOutcome::kExists;
    }
    if (S_ISLNK(info.st_mode)) {
      *error = path + ": is a link, which extract does not follow";
      return WriteOutcome::kFailed;
    }
    // Refused as on Windows, where the file would be overwritten in place:
    // its other names may lie outside the target.
    if (info.st_nlink > 1) {
      *error = path + ": has other names (hard links), so it is not overwritten";
      return WriteOutcome::kFailed;
    }
    if (unlinkat(current.get(), name.c_str(), 0) != 0) {
      *error = path + ": cannot replace: " + std::strerror(errno);
      return WriteOutcome::kFailed;
    }
  }
  Descriptor file(
      openat(current.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    bool exists = errno == EEXIST;
    *error = path + ": " +
             (exists ? std::string("exists") : "cannot create: " + std::string(std::strerror(errno)));
    return exists ? WriteOutcome::kExists : WriteOutcome::kFailed;
  }
  if (!WriteAll(file.get(), data)) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return WriteOutcome::kFailed;
  }
  if (close(file.Release()) != 0) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return WriteOutcome::kFailed;
  }
  return WriteOutcome::kWritten;
}

}  // namespace platform
