#include "package/watch_loop.h"

#include <algorithm>

#include "base/counted.h"
#include "package/display_text.h"
#include "package/package_kind.h"
#include "package/paths.h"
#include "package/temporary_package.h"
#include "platform/file_names.h"

namespace package {

namespace {

// With nothing to watch, a look every few seconds: the system gives no
// event to wait for.
constexpr int kRetryMilliseconds = 2000;

class WatchLoop {
 public:
  WatchLoop(std::string_view sourcePath, const PlanOptions& planOptions, const BuildPlan& plan,
            const BuildOptions& options, WatchEnvironment& environment)
      : sourcePath_(sourcePath),
        planOptions_(planOptions),
        packsFolder_(plan.packsFolder()),
        fileName_(plan.fileName),
        packageFileName_(plan.packageFileName),
        options_(options),
        environment_(environment) {
    options_.keepIdenticalPackage = true;
    options_.keepFilledPackage = true;
    folder_ = plan.folder.empty() ? WorkingFolder() : plan.folder;
    outputFolder_ = options.outputFolder.empty() ? WorkingFolder() : options.outputFolder;
    what_ = packsFolder_ ? "The item folder " : "The sound's folder ";
  }

  // Every round ends in one wait, which is where a stop request is seen.
  WatchEnd Run() {
    for (;;) {
      if (!watching_) LookAtFolder();
      int timeout = -1;
      if (buildDue_) timeout = Until(buildAt_);
      if (retryDue_) timeout = timeout < 0 ? Until(retryAt_) : std::min(timeout, Until(retryAt_));
      std::vector<platform::FileChange> changes;
      std::string error;
      switch (environment_.WaitForChanges(timeout, &changes, &error)) {
        case platform::WaitOutcome::kStopped:
          return WatchEnd::kStopped;
        case platform::WaitOutcome::kFailed:
          environment_.Ended(error);
          return WatchEnd::kFailed;
        case platform::WaitOutcome::kTimedOut:
          if (retryDue_ && environment_.NowMs() >= retryAt_) {
            retryDue_ = false;
            watching_ = false;
          } else if (buildDue_ && environment_.NowMs() >= buildAt_ && !BuildNow()) {
            return WatchEnd::kStopped;
          }
          break;
        case platform::WaitOutcome::kChanged:
          Take(changes);
          break;
      }
    }
  }

 private:
  int Until(int64_t at) { return static_cast<int>(std::max<int64_t>(0, at - environment_.NowMs())); }

  // Watches the folder at the path, or when it is not there (or cannot be
  // watched) the nearest folder above it, to learn when that changes. Never
  // waits itself: every further look comes from a change or a timer.
  void LookAtFolder() {
    watching_ = true;
    treeWatched_ = false;
    retryDue_ = false;
    platform::FileIdentity identity;
    std::string error;
    if (environment_.FindFolder(folder_, &identity)) {
      // Another folder now stands at the path: the one watched is gone.
      if (started_ && !missing_ && !(identity == folderIdentity_)) NoteGone();
      folderIdentity_ = identity;
      if (environment_.StartWatching(folder_, packsFolder_, &error)) {
        if (missing_) environment_.Note(what_ + DisplayText(folder_) + " is back");
        missing_ = false;
        treeWatched_ = true;
        unwatchedBuilt_ = false;
        if (packsFolder_) environment_.FollowIgnoreFile(folder_);
        // At start at once; after the folder was replaced, once it has settled.
        ScheduleBuild(started_ ? kSettleMilliseconds : 0);
        started_ = true;
        return;
      }
      // There but not watchable: built as it is, and looked at again when
      // something above it changes (its mode, say).
      NoteOnce(error);
      if (missing_) environment_.Note(what_ + DisplayText(folder_) + " is back");
      missing_ = false;
      if (!started_ || !unwatchedBuilt_) ScheduleBuild(started_ ? kSettleMilliseconds : 0);
      unwatchedBuilt_ = true;
      started_ = true;
      WatchAbove(ParentFolder(folder_));
      return;
    }
    if (!missing_) NoteGone();
    buildDue_ = false;
    if (!WatchAbove(NearestFolderAbove())) return;
    // It may have come back before that watch began, and no change would
    // then tell: look again, through the wait.
    if (environment_.FindFolder(folder_, &identity)) Retry(0);
  }

  void NoteGone() {
    environment_.Note(what_ + DisplayText(folder_) + (started_ ? " is gone" : " is not there") +
                      ": waiting for it; the package stays as it is");
    missing_ = true;
    started_ = true;
  }

  // False when not even that can be watched: then a timer looks again.
  bool WatchAbove(const std::string& folder) {
    std::string error;
    if (environment_.StartWatching(folder, false, &error)) return true;
    NoteOnce(error);
    Retry(kRetryMilliseconds);
    return false;
  }

  void Retry(int delayMs) {
    retryDue_ = true;
    retryAt_ = environment_.NowMs() + delayMs;
  }

  // A line said once for the whole watch: a folder that cannot be watched
  // stays so, mostly, and would otherwise be named at every look.
  void NoteOnce(const std::string& line) {
    if (std::find(noted_.begin(), noted_.end(), line) != noted_.end()) return;
    noted_.push_back(line);
    environment_.Note(line);
  }

  std::string NearestFolderAbove() {
    std::string above = ParentFolder(folder_);
    platform::FileIdentity identity;
    while (!environment_.FindFolder(above, &identity)) {
      std::string next = ParentFolder(above);
      if (next == above) break;
      above = next;
    }
    return above;
  }

  void ScheduleBuild(int delayMs) {
    buildDue_ = true;
    buildAt_ = environment_.NowMs() + delayMs;
  }

  // True when the folder at the path is still the one the watch began on.
  bool FolderStillThere() {
    platform::FileIdentity identity;
    return environment_.FindFolder(folder_, &identity) && identity == folderIdentity_;
  }

  // False when the build was stopped.
  bool BuildNow() {
    buildDue_ = false;
    if (!FolderStillThere()) {
      watching_ = false;
      return true;
    }
    BuildResult result = environment_.Build(sourcePath_, planOptions_, options_);
    if (result.outcome == BuildOutcome::kCancelled) return false;
    // Until the next build, these are the rules the package was made by.
    ignore_ = result.ignoreRules;
    if (result.keptFilled) {
      if (!emptyNoted_) {
        environment_.Note(what_ + DisplayText(folder_) +
                          " holds no files yet: waiting; the package stays as it is");
      }
      emptyNoted_ = true;
    } else {
      environment_.Built(result, DescribeBuild(result));
      emptyNoted_ = false;
    }
    // Gone or replaced while it was read: the next round looks again.
    if (!FolderStillThere()) watching_ = false;
    return true;
  }

  void Take(const std::vector<platform::FileChange>& changes) {
    platform::FileIdentity output;
    bool hasOutput = false, looked = false, followAgain = false;
    for (const platform::FileChange& change : changes) {
      if (!change.problem.empty()) {
        NoteOnce(change.problem);
        continue;
      }
      // While the folder is missing or unwatched, anything near it is a
      // reason to look for it again.
      if (!treeWatched_) {
        watching_ = false;
        continue;
      }
      // The watched folder, or one above it, was removed, moved or replaced.
      if (!change.lost && change.name.empty()) watching_ = false;
      // The ignore file made, removed or replaced (a link pointed elsewhere).
      if (change.lost || (change.folder == folder_ && IsIgnoreFileName(change.name))) followAgain = true;
      if (IsOwnOutput(change, &output, &hasOutput, &looked)) continue;
      if (IsIgnored(change)) continue;
      if (!change.lost && !change.name.empty() && !packsFolder_ &&
          !platform::SameFileName(change.name, fileName_)) {
        continue;  // a sound is its one file; the rest of its folder is not packed
      }
      ScheduleBuild(kSettleMilliseconds);
    }
    // At once, not after the build: an edit where the link now leads, made
    // while the build waits, must start another.
    if (followAgain && watching_ && treeWatched_ && packsFolder_) environment_.FollowIgnoreFile(folder_);
  }

  // The package or a temporary package in the output folder: what a build
  // writes must never start another.
  bool IsOwnOutput(const platform::FileChange& change, platform::FileIdentity* output, bool* hasOutput,
                   bool* looked) {
    if (change.lost || change.name.empty()) return false;
    if (!platform::SameFileName(change.name, packageFileName_) && !IsTemporaryPackageName(change.name)) {
      return false;
    }
    if (!*looked) {
      *hasOutput = environment_.FindFolder(outputFolder_, output);
      *looked = true;
    }
    platform::FileIdentity identity;
    return *hasOutput && environment_.FindFolder(change.folder, &identity) && identity == *output;
  }

  // An entry the ignore file keeps out, or one below a folder it keeps
  // out: a build would write the same package. A change to the ignore file
  // itself always counts.
  bool IsIgnored(const platform::FileChange& change) {
    if (!ignore_ || change.lost || change.name.empty()) return false;
    if (change.folder.compare(0, folder_.size(), folder_) != 0) return false;
    std::string relative = change.folder.substr(folder_.size()) + change.name;
    for (char& c : relative) {
      if (platform::IsPathSeparator(c)) c = '/';
    }
    if (IsIgnoreFileName(relative)) return false;
    // Gone, it counts as a file: a folder-only pattern then lets it through,
    // and one build too many is harmless.
    platform::FileIdentity identity;
    bool isFolder =
        environment_.FindFolder(change.folder + change.name + platform::kPathSeparator, &identity);
    return ignore_->Covers(relative, isFolder);
  }

  std::string sourcePath_;
  PlanOptions planOptions_;
  // From the plan at the start; each build plans again, since the item's
  // ignore file may change between builds.
  bool packsFolder_;
  std::string fileName_, packageFileName_;
  BuildOptions options_;
  WatchEnvironment& environment_;
  std::string folder_, outputFolder_, what_;
  platform::FileIdentity folderIdentity_;
  std::shared_ptr<const IgnoreRules> ignore_;
  std::vector<std::string> noted_;
  // watching_: a watch is set up (the tree, or a folder above it: treeWatched_).
  bool watching_ = false, treeWatched_ = false, missing_ = false, started_ = false;
  bool buildDue_ = false, retryDue_ = false, emptyNoted_ = false, unwatchedBuilt_ = false;
  int64_t buildAt_ = 0, retryAt_ = 0;
};

}  // namespace

std::string DescribeBuild(const BuildResult& result) {
  if (result.outcome != BuildOutcome::kComplete && result.outcome != BuildOutcome::kIncomplete) {
    return result.statusText;
  }
  std::string line = result.statusText + ": " + base::FilesAndSize(result.filesPacked, result.bytesPacked);
  if (!result.ignored.empty()) line += ", " + std::to_string(result.ignored.size()) + " ignored";
  if (result.unchanged) line += " (same bytes: the package in place was left as it was)";
  return line;
}

WatchEnd RunWatch(std::string_view sourcePath, const PlanOptions& planOptions, const BuildOptions& options,
                  WatchEnvironment& environment) {
  // An ignore file that cannot be read now refuses only the builds made
  // while it stays so.
  BuildPlan plan = PlanBuild(sourcePath, planOptions);
  if (!plan.pathPlanned()) {
    environment.Ended(plan.refusal.empty() ? "Cannot build: no source path" : plan.refusal);
    return WatchEnd::kRefused;
  }
  // Waiting is for a folder that was there and went away: one that is not
  // there at the start is most likely a mistyped path.
  const std::string folder = plan.folder.empty() ? WorkingFolder() : plan.folder;
  platform::FileIdentity identity;
  if (!environment.FindFolder(folder, &identity)) {
    environment.Ended(std::string("Cannot watch: ") +
                      (plan.packsFolder() ? "the item folder " : "the sound's folder ") +
                      DisplayText(folder) + " is not there");
    return WatchEnd::kRefused;
  }
  return WatchLoop(sourcePath, planOptions, plan, options, environment).Run();
}

}  // namespace package
