// The watch loop: builds a package once, then again each time the files it
// is made of have changed and then stayed quiet for a moment. The world it
// acts on (the change watcher, the clock, the build, the output) comes
// through WatchEnvironment, so tests can drive it with a script.
#ifndef QUORVEL_PACKAGE_WATCH_LOOP_H_
#define QUORVEL_PACKAGE_WATCH_LOOP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package/build_package.h"
#include "platform/file_system.h"
#include "platform/file_watcher.h"

namespace package {

// How long changes must have stopped before a build starts: an editor's
// save, or a tool writing many files, ends in one build.
constexpr int kSettleMilliseconds = 300;

class WatchEnvironment {
 public:
  virtual ~WatchEnvironment() = default;
  // As platform::FileWatcher: watching again ends the earlier watch.
  virtual bool StartWatching(const std::string& folder, bool wholeTree, std::string* error) = 0;
  // Where the ignore file in the item folder `folder` is a link, watches
  // where it leads too (platform::FileWatcher::Follow); ends an earlier
  // follow. Asked again each time that ignore file may have changed.
  virtual void FollowIgnoreFile(const std::string& folder) = 0;
  virtual platform::WaitOutcome WaitForChanges(int timeoutMs, std::vector<platform::FileChange>* changes,
                                               std::string* error) = 0;
  // A monotonic clock in milliseconds.
  virtual int64_t NowMs() = 0;
  // True with its identity when `folder` (ending with the separator) is
  // there and is a folder.
  virtual bool FindFolder(const std::string& folder, platform::FileIdentity* identity) = 0;
  virtual BuildResult Build(std::string_view sourcePath, const PlanOptions& planOptions,
                            const BuildOptions& options) = 0;
  // One line for the user: `line` describes `result`.
  virtual void Built(const BuildResult& result, const std::string& line) = 0;
  // A line about the watch itself, for the user.
  virtual void Note(const std::string& line) = 0;
  // The line that ends the watch: why it refused to start or broke. Said
  // once, here and nowhere else.
  virtual void Ended(const std::string& line) = 0;
};

enum class WatchEnd {
  kStopped,  // a stop was asked for: the normal end
  kRefused,  // the source path can make no package, or its folder is not there; Ended said why
  kFailed,   // the watch broke; Ended said why
};

// Watches what `sourcePath` packs and builds it, planned with `planOptions`,
// with `options` (which the loop extends: a package whose bytes did not
// change is left as it was) until the environment reports a stop.
WatchEnd RunWatch(std::string_view sourcePath, const PlanOptions& planOptions, const BuildOptions& options,
                  WatchEnvironment& environment);

// The line that describes a build: its status text, then files and bytes.
std::string DescribeBuild(const BuildResult& result);

}  // namespace package

#endif  // QUORVEL_PACKAGE_WATCH_LOOP_H_
