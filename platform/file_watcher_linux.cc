#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/file_watcher.h"

namespace platform {

namespace {

// A pipe that the signal handler writes to, so that poll wakes at once.
std::atomic<bool> stopRequested{false};
int wakeRead = -1, wakeWrite = -1;

void OnStopSignal(int) {
  int saved = errno;
  stopRequested.store(true);
  char byte = 1;
  // Nothing to do if the pipe is full: one byte is enough to wake.
  if (write(wakeWrite, &byte, 1) < 0) {
  }
  errno = saved;
}

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Above the watched folder only the one name on the path matters.
constexpr uint32_t kPathEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// Where a followed link leads: the name there made, removed, replaced or
// written.
constexpr uint32_t kLinkEvents =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// As the system follows links: a longer chain leads nowhere.
constexpr int kMostLinks = 40;

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

struct FileWatcher::Impl {
  int fd = -1;
  std::string root;
  bool wholeTree = false;
  int rootWatch = -1;
  std::map<int, std::string> folders;      // watch descriptor -> folder path
  std::map<int, std::string> pathFolders;  // watch descriptor above the root -> the next name down
  std::vector<FileChange> problems;        // for the next Wait
  bool limitReached = false;
  // The followed link (see Follow), and the folders its way leads through:
  // watch descriptor -> the names on the way in that folder. A descriptor
  // may be one of `folders` or `pathFolders` too: inotify gives one a folder.
  std::string followed;
  std::map<int, std::vector<std::string>> linkFolders;
  bool followAgain = false;

  ~Impl() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
    folders.clear();
    pathFolders.clear();
    linkFolders.clear();
    followed.clear();
    followAgain = false;
    problems.clear();
    rootWatch = -1;
    limitReached = false;
  }

  // A folder that cannot be watched is named once and left out; at the
  // system's limit every further folder would fail alike, so the limit is
  // named once for the whole watch.
  void Unwatchable(const std::string& folder, int code) {
    if (code == ENOSPC) {
      if (!limitReached) {
        problems.push_back(
            {folder, "", false,
             "Cannot watch every folder of " + root +
                 ": the limit of inotify watches is reached (raise "
                 "fs.inotify.max_user_watches); changes in the folders left unwatched are missed"});
      }
      limitReached = true;
      return;
    }
    problems.push_back({folder, "", false, "Cannot watch " + folder + ": " + std::strerror(code)});
  }

  // Watches `folder` and, for a whole tree, every folder below it. A
  // folder met again (moved, or listed twice) keeps its descriptor and
  // takes the new path. Folders that vanish meanwhile are no error, nor
  // are those that cannot be watched: the build names what it cannot read.
  void Add(const std::string& folder) {
    int wd =
        limitReached ? -1 : inotify_add_watch(fd, folder.c_str(), kEntryEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
      int code = limitReached ? ENOSPC : errno;
      if (code != ENOENT && code != ENOTDIR) Unwatchable(folder, code);
      return;
    }
    folders[wd] = folder;
    AddBelow(folder);
  }

  void AddBelow(const std::string& folder) {
    if (!wholeTree) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;  // the build names a folder it cannot list
    std::vector<std::string> subfolders;
    while (dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      bool isFolder = d->d_type == DT_DIR;
      if (d->d_type == DT_UNKNOWN) {
        struct stat st;
        isFolder = fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (isFolder) subfolders.push_back(folder + d->d_name + "/");
    }
    closedir(dir);
    for (const std::string& sub : subfolders) Add(sub);
  }

  // The folders above the root: taken before the tree, so that at the
  // watch limit the path is still followed.
  void AddAbove() {
    for (const PathStep& step : FoldersAbove(root)) {
      const std::string& folder = step.folder;
      int wd = limitReached ? -1 : inotify_add_watch(fd, folder.c_str(), kPathEvents);
      if (wd < 0) {
        // One that is gone takes the path with it, which its parent tells.
        if (limitReached || (errno != ENOENT && errno != ENOTDIR))
          Unwatchable(folder, limitReached ? ENOSPC : errno);
        continue;
      }
      pathFolders[wd] = step.name;
    }
  }

  void Follow(const std::string& path) {
    for (const auto& link : linkFolders) {
      if (!folders.count(link.first) && !pathFolders.count(link.first)) inotify_rm_watch(fd, link.first);
    }
    linkFolders.clear();
    followed = path;
    followAgain = false;
    if (fd < 0 || path.empty()) return;
    std::string at = path;
    for (int step = 0; step < kMostLinks; ++step) {
      char target[PATH_MAX];
      ssize_t n = readlink(at.c_str(), target, sizeof target);
      // Not a link (or gone): the way ends at the file itself.
      if (n <= 0 || n == ssize_t(sizeof target)) return;
      std::string next(target, size_t(n));
      // The system resolves ".." after a link in the way, which the text cannot.
      if (next[0] != '/') next = at.substr(0, at.rfind('/') + 1) + next;
      at = next;
      size_t cut = next.rfind('/');
      std::string folder = next.substr(0, cut + 1), name = next.substr(cut + 1);
      if (name.empty() || name == "." || name == "..") return;
      if (wholeTree && InTree(folder)) continue;
      int wd = limitReached ? -1 : inotify_add_watch(fd, folder.c_str(), kLinkEvents | IN_MASK_ADD);
      if (wd < 0) {
        int code = limitReached ? ENOSPC : errno;
        if (code != ENOENT && code != ENOTDIR) Unwatchable(folder, code);
        return;
      }
      linkFolders[wd].push_back(name);
    }
  }

  // Where `folder` really lies is the watched tree or below it.
  bool InTree(const std::string& folder) {
    char* real = realpath(folder.c_str(), nullptr);
    char* realRoot = realpath(root.c_str(), nullptr);
    bool inside = false;
    if (real && realRoot) {
      std::string at = std::string(real) + "/", top = std::string(realRoot) + "/";
      if (top == "//") top = "/";
      inside = at.compare(0, top.size(), top) == 0;
    }
    free(real);
    free(realRoot);
    return inside;
  }

  bool TakeProblems(std::vector<FileChange>* changes) {
    if (problems.empty()) return false;
    changes->insert(changes->end(), problems.begin(), problems.end());
    problems.clear();
    return true;
  }

  // A folder moved away: its watches would report changes under a path
  // that is no longer in the tree.
  void Forget(const std::string& folder) {
    for (auto it = folders.begin(); it != folders.end();) {
      if (it->first != rootWatch && it->second.compare(0, folder.size(), folder) == 0) {
        inotify_rm_watch(fd, it->first);
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Reads every event waiting; false on a read error.
  bool Drain(std::vector<FileChange>* changes, std::string* error) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      if (n <= 0) {
        *error = root + ": reading changes failed: " + std::strerror(n < 0 ? errno : EIO);
        return false;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += sizeof(inotify_event) + event->len;
        Take(*event, changes);
      }
    }
  }

  void Take(const inotify_event& event, std::vector<FileChange>* changes) {
    if (event.mask & IN_Q_OVERFLOW) {
      // New folders may be among what was dropped, and the path may have
      // changed: the caller looks again.
      changes->push_back({root, "", true});
      changes->push_back({root, "", false});
      return;
    }
    auto link = linkFolders.find(event.wd);
    if (link != linkFolders.end()) {
      const std::vector<std::string>& names = link->second;
      if (event.mask & IN_IGNORED) {
        linkFolders.erase(link);
        followAgain = true;
      } else if (event.len > 0 && std::find(names.begin(), names.end(), event.name) != names.end()) {
        size_t cut = followed.rfind('/') + 1;
        changes->push_back({followed.substr(0, cut), followed.substr(cut), false});
        followAgain = true;
      }
      if (!folders.count(event.wd) && !pathFolders.count(event.wd)) return;
    }
    auto above = pathFolders.find(event.wd);
    if (above != pathFolders.end()) {
      if (event.mask & IN_IGNORED) {
        pathFolders.erase(above);
      } else if (event.len > 0 && above->second == event.name) {
        changes->push_back({root, "", false});
      }
      return;
    }
    auto found = folders.find(event.wd);
    if (found == folders.end()) return;
    const std::string folder = found->second;
    if (event.mask & IN_IGNORED) {
      folders.erase(found);
      if (event.wd == rootWatch) changes->push_back({root, "", false});
      return;
    }
    if (event.len == 0) {
      // A change to a folder itself (removed, moved, its attributes):
      // below the root, its parent reports the same change by name.
      if (event.wd == rootWatch) changes->push_back({root, "", false});
      return;
    }
    std::string name(event.name);
    changes->push_back({folder, name, false});
    if (!wholeTree || !(event.mask & IN_ISDIR)) return;
    if (event.mask & IN_MOVED_FROM) Forget(folder + name + "/");
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) Add(folder + name + "/");
  }
};

FileWatcher::FileWatcher() : impl_(new Impl) {}
FileWatcher::~FileWatcher() = default;

bool FileWatcher::Start(const std::string& folder, bool wholeTree, std::string* error) {
  impl_->Close();
  impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->fd < 0) {
    *error = "Cannot watch " + folder + ": " + std::strerror(errno) +
             (errno == EMFILE ? " (raise fs.inotify.max_user_instances)" : "");
    return false;
  }
  impl_->root = folder;
  impl_->wholeTree = wholeTree;
  int wd = inotify_add_watch(impl_->fd, folder.c_str(), kEntryEvents | IN_ONLYDIR);
  if (wd < 0) {
    *error =
        "Cannot watch " + folder + ": " + std::strerror(errno) +
        (errno == ENOSPC ? " (the limit of inotify watches is reached: raise fs.inotify.max_user_watches)"
                         : "");
    impl_->Close();
    return false;
  }
  impl_->folders[wd] = folder;
  impl_->rootWatch = wd;
  impl_->AddAbove();
  impl_->AddBelow(folder);
  return true;
}

WaitOutcome FileWatcher::Wait(int timeoutMs, std::vector<FileChange>* changes, std::string* error) {
  int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    if (stopRequested.load()) return WaitOutcome::kStopped;
    // Folders found unwatchable at the start come with the first wait.
    if (impl_->TakeProblems(changes)) return WaitOutcome::kChanged;
    pollfd fds[2];
    nfds_t count = 0;
    if (wakeRead >= 0) fds[count++] = {wakeRead, POLLIN, 0};
    if (impl_->fd >= 0) fds[count++] = {impl_->fd, POLLIN, 0};
    int left = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    int ready = poll(fds, count, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      *error = impl_->root + ": waiting for changes failed: " + std::strerror(errno);
      return WaitOutcome::kFailed;
    }
    if (stopRequested.load()) return WaitOutcome::kStopped;
    if (ready == 0) return WaitOutcome::kTimedOut;
    if (impl_->fd >= 0 && (fds[count - 1].revents & POLLIN)) {
      size_t before = changes->size();
      if (!impl_->Drain(changes, error)) return WaitOutcome::kFailed;
      if (impl_->followAgain) impl_->Follow(impl_->followed);
      impl_->TakeProblems(changes);
      if (changes->size() > before) return WaitOutcome::kChanged;
    }
  }
}

void FileWatcher::Follow(const std::string& path) { impl_->Follow(path); }

void ReplacedFileHold::Hold(const std::string& path) {
  Release();
  held_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

void ReplacedFileHold::Release() {
  if (held_ >= 0) close(static_cast<int>(held_));
  held_ = -1;
}

const std::atomic<bool>* CatchStopRequests(std::string* error) {
  if (wakeRead >= 0) return &stopRequested;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot catch Ctrl+C: pipe2 failed: ") + std::strerror(errno);
    return nullptr;
  }
  wakeRead = pipeEnds[0];
  wakeWrite = pipeEnds[1];
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // A build's reads and writes go on after the signal; it stops between
  // two files when it sees the flag.
  action.sa_flags = SA_RESTART;
  // SIGHUP: the terminal was closed.
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0 ||
      sigaction(SIGHUP, &action, nullptr) != 0) {
    *error = std::string("cannot catch Ctrl+C: sigaction failed: ") + std::strerror(errno);
    return nullptr;
  }
  return &stopRequested;
}

}  // namespace platform
