// What build prints: a status line per package (or its JSON object), a
// dry run's listing, and the summary over several packages.
#ifndef QUORVEL_CLI_BUILD_OUTPUT_H_
#define QUORVEL_CLI_BUILD_OUTPUT_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "package/build_package.h"
#include "package/dry_run.h"

namespace cli {

struct BuildItem {
  std::string source;
  // Made once, before any build: the package name, the duplicate check, the
  // progress totals and the build (or dry run) all come from it.
  package::BuildPlan plan;
  package::BuildResult result;
};

// 0 complete, 1 written with items left out, 2 anything else.
int ExitCodeOf(const package::BuildResult& result);

// What a single build has always printed: the status on standard output,
// each left-out item and a failure on standard error. With `json` only the
// standard error part.
void PrintResult(const package::BuildResult& result, bool json, std::FILE* out, std::FILE* err);
// Its standard error part alone: each left-out item, and a failure.
void PrintProblems(const package::BuildResult& result, std::FILE* err);
Json ItemJson(const BuildItem& item);

// A dry run's package, header lines, records, omissions, ignored entries
// and hints, then what the build would say; a failure as the build prints it.
void PrintDryRun(const package::DryRun& run, std::FILE* out, std::FILE* err);
Json DryRunJson(const BuildItem& item, const package::DryRun& run);

// The outcomes of several builds counted, and the worst exit status.
struct BuildTally {
  int worst = kExitOk;
  size_t counts[3] = {0, 0, 0};  // by exit status
  size_t total = 0;

  void Add(int exitCode);
};

// The closing fields of the JSON document: the counts and the exit status.
void EndBuildDocument(JsonObjectWriter* document, const BuildTally& tally);
// The closing line over several packages, in the future tense for a dry run.
void PrintSummary(const BuildTally& tally, bool dryRun, std::FILE* out);

}  // namespace cli

#endif  // QUORVEL_CLI_BUILD_OUTPUT_H_
