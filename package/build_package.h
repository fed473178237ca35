// The build command: a source path text becomes one package file in the
// current working directory.
#ifndef QUORVEL_PACKAGE_BUILD_PACKAGE_H_
#define QUORVEL_PACKAGE_BUILD_PACKAGE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/ignore_rules.h"
#include "package/omissions.h"
#include "package/package_format.h"
#include "package/package_kind.h"
#include "package/walkers.h"
#include "platform/file_system.h"

namespace package {

enum class BuildOutcome {
  kNoStatus,    // empty source path: nothing happened
  kComplete,    // the package holds every file it should
  kIncomplete,  // a package was written, but files or folders were left out
  kFailed,      // no package was written; an earlier one is untouched
  kCancelled,   // stopped on request; nothing was written, an earlier package is untouched
};

struct BuildResult {
  BuildOutcome outcome = BuildOutcome::kNoStatus;
  // The status line; empty only for kNoStatus.
  std::string statusText;
  std::string packageFileName;
  // Each left-out file or folder, as "path: reason".
  std::vector<std::string> leftOut;
  size_t filesPacked = 0;
  uint64_t bytesPacked = 0;
  // The new package held the very bytes of the one in place, which was left
  // as it was (BuildOptions::keepIdenticalPackage).
  bool unchanged = false;
  // The new package would have held no file and the one in place holds
  // some: that one was left as it was and nothing was written
  // (BuildOptions::keepFilledPackage).
  bool keptFilled = false;
  // What the item folder's ignore file kept out, in walk order: the
  // author's choice, not left out.
  std::vector<IgnoredEntry> ignored;
  // The rules the walk honoured; null when the item has no ignore file (or
  // the build stopped before reading it).
  std::shared_ptr<const IgnoreRules> ignoreRules;
  // With BuildOptions::reportOmissions: every entry not packed, those a
  // build names (as in leftOut) and those it passes over without a word,
  // in walk order; and the entries that look like work files.
  std::vector<Omission> omissions;
  std::vector<WorkFileHint> hints;

  bool hasStatus() const { return outcome != BuildOutcome::kNoStatus; }
};

struct BuildOptions {
  // The Windows code page of the names inside the package; 0 for the
  // platform's default (platform::CodePage::DefaultNumber).
  unsigned codePage = 0;
  // Where the package goes: empty for the working directory, otherwise a
  // folder ending in the platform's separator.
  std::string outputFolder;
  // When the new package's bytes equal those of the package in place, that
  // file keeps its identity and modification time, so that whoever watches
  // it sees no change.
  bool keepIdenticalPackage = false;
  // A package that would hold no file leaves one in place that holds files
  // as it was: a folder emptied to be filled again must not lose it.
  bool keepFilledPackage = false;
  // Set from elsewhere (a signal) to stop the build between two files.
  const std::atomic<bool>* cancel = nullptr;
  // Told the size of each file once it is in the package, on the building
  // thread; for a progress display.
  std::function<void(uint64_t size)> filePacked;
  // For a dry run: fill BuildResult::omissions and hints.
  bool reportOmissions = false;
};

// What a build of a source path reads and writes, decided from the path
// alone, before any file is touched.
struct BuildInputs {
  // The item folder, or for a sound the folder that holds the file; ends
  // with the separator, empty for the working directory.
  std::string folder;
  PackageKind kind = PackageKind::combo;
  bool packsFolder = false;  // the whole tree below `folder`, or one file in it
  std::string fileName;      // the selected file's name
  std::string packageFileName;
};

// False, with the status text a build would give, when `sourcePath` can
// make no package whatever the files hold.
[[nodiscard]] bool PlanBuildInputs(std::string_view sourcePath, const BuildOptions& options,
                                   BuildInputs* inputs, std::string* refusal);

// False, with the status text a build would give, when `sourcePath` is
// longer than a build takes or the code page of `options` cannot hold it
// exactly (or the platform has no such code page); a build refuses such a
// path with that very text.
[[nodiscard]] bool SourcePathFits(std::string_view sourcePath, const BuildOptions& options,
                                  std::string* refusal);

// The status line of a build that wrote `result`: "Created package ..." or
// "Left out <n> items from package ...".
std::string WrittenStatus(const BuildResult& result);

// Builds the package that `sourcePath` (UTF-8) names. The package is
// written to a temporary file and moved over its final name only when it is
// whole.
[[nodiscard]] BuildResult BuildPackage(std::string_view sourcePath, const BuildOptions& options = {});

// About how much a build of `sourcePath` packs, from the folder listings
// alone (see CountFolderRecords); zero when the path makes no package.
struct BuildSize {
  size_t files = 0;
  uint64_t bytes = 0;
};
BuildSize EstimateBuildSize(std::string_view sourcePath, const BuildOptions& options);

// A build without a package file: the header and every record that
// BuildPackage would write into options.outputFolder go to `sink`, with the
// same bytes and in the same order, and nothing is written. The walk leaves
// out what that build would leave out, and the files `excluded` names. The
// result is the build's, without a status text when a package would be
// made; kFailed with an empty status when `sink` failed, which then says
// why.
[[nodiscard]] BuildResult WalkBuild(std::string_view sourcePath, const BuildOptions& options,
                                    RecordSink& sink, const std::vector<platform::FileIdentity>& excluded);

}  // namespace package

#endif  // QUORVEL_PACKAGE_BUILD_PACKAGE_H_
