// Change notification for a folder, or a folder and everything below it,
// one implementation per platform (file_watcher_linux.cc with inotify,
// file_watcher_win32.cc with ReadDirectoryChangesW). Nothing is polled:
// a wait sleeps in the system until a change, a stop request or its time
// limit.
#ifndef QUORVEL_PLATFORM_FILE_WATCHER_H_
#define QUORVEL_PLATFORM_FILE_WATCHER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One change the system reported.
struct FileChange {
  // The folder the change happened in, ending with the separator.
  std::string folder;
  // The entry in `folder` that changed; empty when the watched folder
  // itself was deleted, moved or replaced.
  std::string name;
  // The system dropped changes (its queue or buffer overflowed): anything
  // may have changed.
  bool lost = false;
  // Not a change: a folder below the watched one, or above it, that cannot
  // be watched, and why ("Cannot watch /a/b/: Permission denied"). Changes
  // there are missed; the rest is watched as before.
  std::string problem = {};
};

enum class WaitOutcome {
  kChanged,   // changes were appended
  kTimedOut,  // the time ran out first
  kStopped,   // a stop was asked for (see CatchStopRequests)
  kFailed,    // the watch broke; the error says why
};

class FileWatcher {
 public:
  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Watches `folder` (ending with the separator; UTF-8), and with
  // `wholeTree` every folder below it, including folders created or moved
  // in later. Each folder above it is watched for the one name on the path,
  // so that a rename or removal of `folder` or of any folder above it comes
  // as a change with an empty name. Ends any earlier watch. False with
  // `error` naming the folder when `folder` itself cannot be watched;
  // folders below or above it that cannot be watched come from Wait as
  // problems.
  bool Start(const std::string& folder, bool wholeTree, std::string* error);
  // Sleeps until changes come, a stop is asked for or `timeoutMs` passes
  // (a negative time: no limit). With no folder watched it sleeps until a
  // stop or the time limit.
  WaitOutcome Wait(int timeoutMs, std::vector<FileChange>* changes, std::string* error);
  // When the file at `path` (UTF-8) is a link, also watches where it leads,
  // link by link, for changes to each name on the way: each comes as a
  // change to `path` itself, and the way is followed again after it. A
  // step inside the watched tree needs no watch of its own. Ends an earlier
  // follow (an empty path follows nothing); Start ends it too. A folder on
  // the way that cannot be watched comes from Wait as a problem.
  void Follow(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A folder above a watched one, and the name of the next folder down the
// path.
struct PathStep {
  std::string folder;
  std::string name;
};

// The folders above `folder` (ending with the separator), nearest first:
// "/a/b/" gives "/a/" with "b", then "/" with "a". A relative path ends at
// the working directory; a drive or a share ends a Windows path.
std::vector<PathStep> FoldersAbove(const std::string& folder);

// Keeps a file that is about to be replaced open until Release, so that
// freeing its blocks (and waiting for its writes still under way) happens
// then rather than inside the rename that replaces it. On Windows, where a
// file open elsewhere cannot be replaced, it holds nothing.
class ReplacedFileHold {
 public:
  ReplacedFileHold() = default;
  ~ReplacedFileHold() { Release(); }
  ReplacedFileHold(const ReplacedFileHold&) = delete;
  ReplacedFileHold& operator=(const ReplacedFileHold&) = delete;

  // Nothing is held when `path` cannot be opened: then there is nothing to
  // free either.
  void Hold(const std::string& path);
  void Release();

 private:
  intptr_t held_ = -1;
};

// From the first call on, Ctrl+C (SIGINT, SIGTERM and SIGHUP on POSIX;
// Ctrl+Break and the console's close on Windows) no longer ends the process: it sets
// the flag returned here and wakes FileWatcher::Wait, so that the program
// can end on its own after cleaning up. Null with `error` when the handlers
// cannot be installed.
const std::atomic<bool>* CatchStopRequests(std::string* error);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_WATCHER_H_
