#include "package/watch_loop.h"

#include <algorithm>

#include "base/counted.h"
#include "package/entry_name.h"
#include "package/package_kind.h"
#include "package/temporary_package.h"
#include "platform/file_names.h"

namespace package {

namespace {

std::string WorkingFolder() { return std::string(".") + platform::kPathSeparator; }

class WatchLoop {
 public:
  WatchLoop(std::string_view sourcePath, const BuildInputs& inputs, const BuildOptions& options,
            WatchEnvironment& environment)
      : sourcePath_(sourcePath), inputs_(inputs), options_(options), environment_(environment) {
    options_.keepIdenticalPackage = true;
    folder_ = inputs.folder.empty() ? WorkingFolder() : inputs.folder;
    outputFolder_ = options.outputFolder.empty() ? WorkingFolder() : options.outputFolder;
    what_ = inputs.packsFolder ? "The item folder " : "The sound's folder ";
  }

  WatchEnd Run() {
    for (;;) {
      if (!watching_ && !WatchFolderOrWait()) return WatchEnd::kFailed;
      int timeout = -1;
      if (buildDue_) timeout = static_cast<int>(std::max<int64_t>(0, buildAt_ - environment_.NowMs()));
      std::vector<platform::FileChange> changes;
      std::string error;
      switch (environment_.WaitForChanges(timeout, &changes, &error)) {
        case platform::WaitOutcome::kStopped:
          return WatchEnd::kStopped;
        case platform::WaitOutcome::kFailed:
          environment_.Note(error);
          return WatchEnd::kFailed;
        case platform::WaitOutcome::kTimedOut:
          if (buildDue_ && !BuildNow()) return WatchEnd::kStopped;
          break;
        case platform::WaitOutcome::kChanged:
          // While the folder is missing, anything near it is a reason to
          // look for it again, which the next round does.
          if (watching_) Take(changes);
          break;
      }
    }
  }

 private:
  // Starts watching the folder, or, when it is not there, the nearest
  // folder above it that is, to learn when it comes back. False when not
  // even that can be watched.
  bool WatchFolderOrWait() {
    for (;;) {
      platform::FileIdentity identity;
      std::string error;
      if (environment_.FindFolder(folder_, &identity) &&
          environment_.StartWatching(folder_, inputs_.packsFolder, &error)) {
        if (missing_) environment_.Note(what_ + DisplayText(folder_) + " is back");
        missing_ = false;
        watching_ = true;
        folderIdentity_ = identity;
        // At start at once; after the folder was replaced, once it has settled.
        ScheduleBuild(started_ ? kSettleMilliseconds : 0);
        started_ = true;
        return true;
      }
      if (!missing_) {
        environment_.Note(what_ + DisplayText(folder_) + (started_ ? " is gone" : " is not there") +
                          ": waiting for it; the package stays as it is");
      }
      missing_ = true;
      started_ = true;
      buildDue_ = false;
      if (!environment_.StartWatching(NearestFolderAbove(), false, &error)) {
        environment_.Note(error);
        return false;
      }
      // It may have come back before that watch began, and no change
      // would then tell.
      if (!environment_.FindFolder(folder_, &identity)) return true;
    }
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

  // True when the watched folder is still the one the watch began on.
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
    BuildResult result = environment_.Build(sourcePath_, options_);
    if (result.outcome == BuildOutcome::kCancelled) return false;
    environment_.Built(result, DescribeBuild(result));
    // Gone or replaced while it was read: the next round looks again.
    if (!FolderStillThere()) watching_ = false;
    return true;
  }

  void Take(const std::vector<platform::FileChange>& changes) {
    platform::FileIdentity output;
    bool hasOutput = false, looked = false;
    for (const platform::FileChange& change : changes) {
      // The watched folder itself was removed, moved or replaced.
      if (!change.lost && change.name.empty()) watching_ = false;
      if (IsOwnOutput(change, &output, &hasOutput, &looked)) continue;
      if (!change.lost && !change.name.empty() && !inputs_.packsFolder &&
          !platform::SameFileName(change.name, inputs_.fileName)) {
        continue;  // a sound is its one file; the rest of its folder is not packed
      }
      ScheduleBuild(kSettleMilliseconds);
    }
  }

  // The package or a temporary package in the output folder: what a build
  // writes must never start another.
  bool IsOwnOutput(const platform::FileChange& change, platform::FileIdentity* output, bool* hasOutput,
                   bool* looked) {
    if (change.lost || change.name.empty()) return false;
    if (!platform::SameFileName(change.name, inputs_.packageFileName) &&
        !IsTemporaryPackageName(change.name)) {
      return false;
    }
    if (!*looked) {
      *hasOutput = environment_.FindFolder(outputFolder_, output);
      *looked = true;
    }
    platform::FileIdentity identity;
    return *hasOutput && environment_.FindFolder(change.folder, &identity) && identity == *output;
  }

  std::string sourcePath_;
  BuildInputs inputs_;
  BuildOptions options_;
  WatchEnvironment& environment_;
  std::string folder_, outputFolder_, what_;
  platform::FileIdentity folderIdentity_;
  bool watching_ = false, missing_ = false, started_ = false, buildDue_ = false;
  int64_t buildAt_ = 0;
};

}  // namespace

std::string DescribeBuild(const BuildResult& result) {
  if (result.outcome != BuildOutcome::kComplete && result.outcome != BuildOutcome::kIncomplete) {
    return result.statusText;
  }
  std::string line = result.statusText + ": " + base::FilesAndBytes(result.filesPacked, result.bytesPacked);
  if (result.unchanged) line += " (same bytes: the package in place was left as it was)";
  return line;
}

std::string ParentFolder(const std::string& folder) {
  size_t end = folder.size();
  if (end > 0 && platform::IsPathSeparator(folder[end - 1])) --end;
  if (end == 0) return folder;
  size_t cut = end;
  while (cut > 0 && !platform::IsPathSeparator(folder[cut - 1])) --cut;
  if (cut > 0) return folder.substr(0, cut);
  // A relative path ends in the working directory, which is its own parent.
  std::string_view last(folder.data(), end);
  return last == "." ? folder : WorkingFolder();
}

WatchEnd RunWatch(std::string_view sourcePath, const BuildOptions& options, WatchEnvironment& environment) {
  BuildInputs inputs;
  std::string refusal;
  if (!PlanBuildInputs(sourcePath, options, &inputs, &refusal)) {
    environment.Note(refusal.empty() ? "Cannot build: no source path" : refusal);
    return WatchEnd::kRefused;
  }
  return WatchLoop(sourcePath, inputs, options, environment).Run();
}

}  // namespace package
