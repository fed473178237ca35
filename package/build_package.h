// The build command: a planned source path becomes one package file in the
// output folder.
#ifndef QUORVEL_PACKAGE_BUILD_PACKAGE_H_
#define QUORVEL_PACKAGE_BUILD_PACKAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/build_options.h"
#include "package/build_plan.h"
#include "package/ignore_rules.h"
#include "package/omissions.h"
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
  // the plan was refused before reading it).
  std::shared_ptr<const IgnoreRules> ignoreRules;
  // With BuildOptions::reportOmissions: every entry not packed, those a
  // build leaves out (as in leftOut) and those it passes over without a word,
  // in walk order; and the entries that look like work files.
  std::vector<Omission> omissions;
  std::vector<WorkFileHint> hints;

  bool hasStatus() const { return outcome != BuildOutcome::kNoStatus; }
};

// The status line of a build that wrote `result`: "Created package ..." or
// "Left out <n> items from package ...".
std::string WrittenStatus(const BuildResult& result);

// Builds the package `plan` makes, with `options` (its code page is the
// plan's). A plan that cannot begin gives its refusal (no status for no
// source path) and touches nothing. Otherwise the walk goes into a
// temporary file, which is moved over the package's name only when it is
// whole.
[[nodiscard]] BuildResult BuildPackage(const BuildPlan& plan, const BuildOptions& options = {});

// About how much a build of `plan` with `options` packs: the build's own
// walk, with every rule it applies, but from the folder listings alone.
// No file is opened, so files that would be left out on reading still
// count. Zero when the plan refuses. Converts names in a code page of its
// own, so it may run beside the build of the same plan.
struct BuildSize {
  size_t files = 0;
  uint64_t bytes = 0;
};
BuildSize EstimateBuildSize(const BuildPlan& plan, const BuildOptions& options = {});

// Why a build of `plan` cannot write its package into options.outputFolder
// (the folder is not there, is no folder or takes no new file; a folder has
// the package's name), as the build's status line; "" when it can. A build
// and a dry run ask it before they walk.
std::string OutputRefusal(const BuildPlan& plan, const BuildOptions& options);

// A build without a package file: the header and every record that
// BuildPackage(plan, options) would write into options.outputFolder go to
// `sink`, with the same bytes and in the same order, and nothing is
// written. The walk leaves out what that build would leave out, and the
// files `excluded` names. The result is the build's, without a status text
// when a package would be made ("Stopped" when cancelled); kFailed with an
// empty status when `sink` failed, which then says why.
[[nodiscard]] BuildResult WalkBuild(const BuildPlan& plan, const BuildOptions& options, RecordSink& sink,
                                    const std::vector<platform::FileIdentity>& excluded);

}  // namespace package

#endif  // QUORVEL_PACKAGE_BUILD_PACKAGE_H_
