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

// What a single build prints: the status on standard output and each
// left-out item on standard error; a failure on standard error alone. With
// `json` only the standard error part.
void PrintResult(const package::BuildResult& result, bool json, std::FILE* out, std::FILE* err);
// Each left-out item, on standard error.
void PrintLeftOut(const package::BuildResult& result, std::FILE* err);
Json ItemJson(const BuildItem& item);

// A dry run's package, header lines, records, omissions, ignored entries
// and hints, then what the build would say; a failure as the build prints it.
void PrintDryRun(const BuildItem& item, const package::DryRun& run, std::FILE* out, std::FILE* err);
Json DryRunJson(const BuildItem& item, const package::DryRun& run);

// -o DIR: made with the folders above it when missing; true for none.
bool MakeOutputFolder(const std::string& folder, std::string* error);

// Whether MakeOutputFolder could make `folder`, making nothing: false, with
// the refusal a build would give, when a file stands where a folder of it
// would go.
bool OutputFolderCouldBeMade(const std::string& folder, std::string* error);

// The outcomes of several builds (or dry runs) counted, the worst exit
// status, and what the packages written hold.
struct BuildTally {
  int worst = kExitOk;
  size_t counts[3] = {0, 0, 0};  // by exit status
  size_t total = 0;
  uint64_t files = 0, bytes = 0;
  size_t ignored = 0, leftOut = 0;

  void Add(const package::BuildResult& result);
};

// The closing fields of the JSON document: the counts and the exit status.
void EndBuildDocument(JsonObjectWriter* document, const BuildTally& tally);
// The closing line over several packages.
void PrintSummary(const BuildTally& tally, std::FILE* out);
// The closing line over several dry runs, in the words of each one's totals.
void PrintDryRunSummary(const BuildTally& tally, std::FILE* out);

}  // namespace cli

#endif  // QUORVEL_CLI_BUILD_OUTPUT_H_
