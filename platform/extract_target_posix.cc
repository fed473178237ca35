// POSIX: every step below the target is an *at call relative to the folder
// opened one step before, with O_NOFOLLOW. The folders of the last file
// stay open, since the next record is most often in the same folder.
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
  ~Descriptor() { Reset(-1); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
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

// What an entry that is in the way is, for a message.
const char* KindText(mode_t mode) {
  if (S_ISLNK(mode)) return "a link, which extract does not follow";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a file";
}

// Why `name` in `parent` could not be opened as a folder: what is there
// instead when something is, otherwise the system's reason.
std::string NotAFolderText(int parent, const std::string& name, int code) {
  struct stat info;
  if ((code == ELOOP || code == ENOTDIR) && fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISDIR(info.st_mode)) {
    return std::string("is ") + KindText(info.st_mode);
  }
  return std::strerror(code);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes every piece and closes the file; "" or why not.
std::string WriteContent(Descriptor* file, FileContent* content) {
  std::string_view piece;
  while (content->Next(&piece)) {
    if (!WriteAll(file->get(), piece)) return std::string("cannot write: ") + std::strerror(errno);
  }
  if (content->failed()) return "not written: the package could not be read";
  if (close(file->Release()) != 0) return std::string("cannot write: ") + std::strerror(errno);
  return "";
}

}  // namespace

struct ExtractTarget::Impl {
  Descriptor root;
  // The folders of the last file written, from the top, and their handles.
  std::vector<std::string> openNames;
  std::vector<Descriptor> openFolders;
  unsigned temporaryCount = 0;

  int Parent() const { return openFolders.empty() ? root.get() : openFolders.back().get(); }

  std::string Relative(const std::vector<std::string>& folders, size_t count, const std::string& name) const {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += folders[i] + "/";
    return path + name;
  }

  bool EnterFolders(const std::vector<std::string>& folders, std::string* error) {
    size_t keep = 0;
    while (keep < openNames.size() && keep < folders.size() && openNames[keep] == folders[keep]) ++keep;
    openNames.resize(keep);
    openFolders.resize(keep);
    for (size_t i = keep; i < folders.size(); ++i) {
      const std::string& folder = folders[i];
      int parent = Parent();
      if (mkdirat(parent, folder.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = Relative(folders, i + 1, "") + ": cannot create: " + std::strerror(errno);
        return false;
      }
      Descriptor next(openat(parent, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next.get() < 0) {
        *error = Relative(folders, i + 1, "") + ": " + NotAFolderText(parent, folder, errno);
        return false;
      }
      openNames.push_back(folder);
      openFolders.push_back(std::move(next));
    }
    return true;
  }

  // Replaces the regular file `name` through a temporary beside it.
  WriteOutcome Replace(const std::string& name, const std::string& path, FileContent* content,
                       std::string* error) {
    int parent = Parent();
    std::string temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
      temporary = ".quorvel-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCount++) + ".part";
      file.Reset(
          openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file.get() < 0 && errno != EEXIST) break;
    }
    if (file.get() < 0) {
      *error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
      return WriteOutcome::kFailed;
    }
    std::string why = WriteContent(&file, content);
    // The old file stays as it was until the new one is whole; renameat
    // replaces the name itself, whatever was put there meanwhile.
    if (why.empty() && renameat(parent, temporary.c_str(), parent, name.c_str()) != 0) {
      why = std::string("cannot replace: ") + std::strerror(errno);
    }
    if (why.empty()) return WriteOutcome::kWritten;
    unlinkat(parent, temporary.c_str(), 0);
    *error = path + ": " + why + "; the old file is left as it was";
    return WriteOutcome::kFailed;
  }
};

ExtractTarget::ExtractTarget() : impl_(std::make_unique<Impl>()) {}
ExtractTarget::~ExtractTarget() = default;

bool ExtractTarget::Open(const std::string& folder, bool refuseLink, std::string* error) {
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0);
  impl_->root.Reset(open(folder.c_str(), flags));
  if (impl_->root.get() < 0) {
    *error = "cannot open " + folder + ": " + NotAFolderText(AT_FDCWD, folder, errno);
    return false;
  }
  return true;
}

WriteOutcome ExtractTarget::WriteFile(const std::vector<std::string>& folders, const std::string& name,
                                      FileContent* content, bool overwrite, std::string* error) {
  if (!impl_->EnterFolders(folders, error)) return WriteOutcome::kFailed;
  const std::string path = impl_->Relative(folders, folders.size(), name);
  int parent = impl_->Parent();
  Descriptor file(openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() >= 0) {
    std::string why = WriteContent(&file, content);
    if (why.empty()) return WriteOutcome::kWritten;
    // The file is new, made by this call: nothing of it may stay.
    unlinkat(parent, name.c_str(), 0);
    *error = path + ": " + why;
    return WriteOutcome::kFailed;
  }
  if (errno != EEXIST) {
    *error = path + ": cannot create: " + std::strerror(errno);
    return WriteOutcome::kFailed;
  }
  struct stat info;
  if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = path + ": cannot create: " + std::strerror(errno);
    return WriteOutcome::kFailed;
  }
  if (S_ISDIR(info.st_mode) || (overwrite && !S_ISREG(info.st_mode))) {
    *error = path + ": is " + KindText(info.st_mode) + ", not a file";
    return WriteOutcome::kFailed;
  }
  if (!overwrite) {
    *error =
        path + (S_ISREG(info.st_mode) ? ": exists" : std::string(": exists, as ") + KindText(info.st_mode));
    return WriteOutcome::kExists;
  }
  // Its other names may lie outside the target and share its content.
  if (info.st_nlink > 1) {
    *error = path + ": has other names (hard links), so it is not overwritten";
    return WriteOutcome::kFailed;
  }
  return impl_->Replace(name, path, content, error);
}

}  // namespace platform
