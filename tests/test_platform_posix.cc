/*
 * Makes file access fail on demand and creates links, FIFOs and folders through plain POSIX calls.
 * The failures come from scoped objects: each changes a file's mode or a process-wide resource
 * limit, and its destructor undoes that. Two objects on the same limit must go in reverse order of
 * creation, since each restores the value it found.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/test_platform.h"

namespace testing_support {

namespace {

class ModeRestorer : public UnreadableFile {
 public:
  explicit ModeRestorer(std::string path) : path_(std::move(path)) { chmod(path_.c_str(), 0); }
  ~ModeRestorer() override { chmod(path_.c_str(), 0644); }

 private:
  std::string path_;
};

class FileSizeLimit : public WriteLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process at a write past the limit; ignored, it lets that write
    // fail with EFBIG instead.
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit drops: a process without privileges may raise it again up to the hard
    // limit, which the destructor relies on.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() override {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }

 private:
  rlimit saved_;
  void (*savedHandler_)(int);
};

}  // namespace

std::unique_ptr<OpenFileLimit> AllowNoMoreOpenFiles() {
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  // The lowest free descriptor is the one the next open would take.
  int next = dup(2);
  if (next >= 0) close(next);
  rlimit limit = saved;
  // A new descriptor's number must lie below the limit: with 0 to 4 open, dup gives 5, and a limit
  // of 5 refuses the next open.
  limit.rlim_cur = static_cast<rlim_t>(next < 0 ? 0 : next);
  auto lift = std::make_unique<OpenFileLimit>([saved] { setrlimit(RLIMIT_NOFILE, &saved); });
  setrlimit(RLIMIT_NOFILE, &limit);
  return lift;
}

std::unique_ptr<UnreadableFile> MakeUnreadable(const std::string& path) {
  if (geteuid() == 0) return nullptr;
  return std::make_unique<ModeRestorer>(path);
}

std::unique_ptr<WriteLimit> LimitFileWrites(uint64_t bytes) { return std::make_unique<FileSizeLimit>(bytes); }

bool MarkHiddenAndSystem(const std::string&) { return false; }

std::string ShortPath(const std::string&) { return ""; }

bool MakeFolderNamedAsStored(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool RemoveFolderNamedAsStored(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool RemoveSymbolicLink(const std::string& link) { return IsSymbolicLink(link) && unlink(link.c_str()) == 0; }

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

// The library looks at links here without following them.
void RemoveTree(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace testing_support
