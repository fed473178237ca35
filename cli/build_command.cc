// quorvel-pack build [options] SOURCE_PATH... : the dialog's Build button,
// from a script, for one item or many.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/build_output.h"
#include "cli/build_scheduler.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "cli/source_list.h"
#include "cli/verb_parser.h"
#include "package/build_package.h"
#include "package/display_text.h"
#include "package/dry_run.h"
#include "package/paths.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/file_watcher.h"

namespace cli {

namespace {

const char kBuildDescription[] =
    "Builds the package of the item that each SOURCE_PATH lies in, or of the item\n"
    "folder it names, exactly as the packager dialog does, in the current directory\n"
    "or in DIR. @LISTFILE stands for the source paths in LISTFILE, one a line,\n"
    "relative to the current directory; blank lines and lines whose first character\n"
    "other than a blank is # are skipped. With several source paths, up to N items\n"
    "are built at once (default: the number of cores) and each package is the one a\n"
    "build of its path alone would write; one status line is printed per package,\n"
    "in the order given, then a summary. Two paths that give one package name are\n"
    "refused before anything is built. Names inside the package are written in\n"
    "Windows code page N (default: 1252 on Linux, the system's ANSI code page on\n"
    "Windows); a file or folder whose name that code page cannot hold exactly is\n"
    "left out and named. On a terminal, a run of more than half a second shows its\n"
    "progress on one line of standard error unless --quiet is given.\n"
    "A file .quorvelignore in the item folder names what to keep out, one pattern a\n"
    "line; ignored entries are counted, not left out. --dry-run writes nothing and\n"
    "prints what a build would write: the package, every record, every entry left\n"
    "out or passed over (those a build skips without a word) or ignored, and work\n"
    "files worth ignoring.\n"
    "Exit status: 0 complete, 1 written with items left out, 2 not written; for\n"
    "several packages, the worst of them; a dry run exits as the build would.\n";

struct BuildVerb {
  std::vector<std::string> sources;
  unsigned codePage = 0;
  unsigned jobs = 0;
  std::string outputFolder;
  bool json = false, quiet = false, dryRun = false;
  VerbParser parser{"build", kBuildDescription};

  BuildVerb() {
    parser.AddCodePage(&codePage);
    parser.app()
        .add_option("-j,--jobs", jobs, "build up to N items at once, 1 to 64 (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1u, 64u).description(""));
    parser.AddFolder("-o,--output", &outputFolder, "write the packages into DIR, not the current directory");
    parser.AddJson(&json);
    parser.app().add_flag("-q,--quiet", quiet, "no progress line");
    parser.app().add_flag("-n,--dry-run", dryRun,
                          "write nothing; print what a build would write and leave out");
    parser.AddPaths("SOURCE_PATH", &sources, "a file inside the item folder, the item folder, or @LISTFILE")
        ->required();
  }
};

// Two items whose packages would take one name (as the file system
// compares names) would overwrite each other: refused before any build.
bool FindDuplicate(const std::vector<BuildItem>& items, std::string* error) {
  for (size_t i = 0; i < items.size(); ++i) {
    const BuildItem& item = items[i];
    if (!item.plan.pathPlanned()) continue;
    const std::string& name = item.plan.packageFileName;
    for (size_t k = 0; k < i; ++k) {
      const BuildItem& earlier = items[k];
      if (earlier.plan.pathPlanned() && platform::SameFileName(earlier.plan.packageFileName, name)) {
        *error = package::DisplayText(earlier.source) + " and " + package::DisplayText(item.source) +
                 " both give package " + package::DisplayText(name) + ": nothing built";
        return true;
      }
    }
  }
  return false;
}

// Each item's dry run in turn: nothing is written, so there is nothing to
// wait for that several jobs would share.
int RunDryRuns(std::vector<BuildItem>* items, const package::BuildOptions& options, bool json, std::FILE* out,
               std::FILE* err) {
  BuildTally tally;
  std::unique_ptr<JsonObjectWriter> document;
  if (json) {
    document = std::make_unique<JsonObjectWriter>(out);
    document->Field("dryRun", true);
    document->BeginArray("packages");
  }
  for (BuildItem& item : *items) {
    package::DryRun run = package::DryRunBuild(item.plan, options);
    int code = ExitCodeOf(run.build);
    tally.Add(code);
    if (document) {
      item.result = run.build;
      document->Element(DryRunJson(item, run));
      if (code == kExitFailed) std::fprintf(err, "quorvel-pack: %s\n", run.build.statusText.c_str());
    } else {
      PrintDryRun(run, out, err);
    }
  }
  if (document) {
    EndBuildDocument(document.get(), tally);
  } else if (items->size() > 1) {
    PrintSummary(tally, true, out);
  }
  return tally.worst;
}

}  // namespace

std::string BuildUsage() { return BuildVerb().parser.Usage(); }

int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err) {
  BuildVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  package::PlanOptions planOptions;
  planOptions.codePage = arguments.codePage;
  package::BuildOptions options;
  options.outputFolder = package::AsFolderPrefix(arguments.outputFolder);
  // Ctrl+C, SIGTERM or a closed terminal stop the builds between two files,
  // so that no temporary package is left behind.
  std::string stopError;
  options.cancel = platform::CatchStopRequests(&stopError);
  if (!options.cancel) {
    std::fprintf(err, "quorvel-pack: %s\n", stopError.c_str());
    return kExitFailed;
  }
  unsigned jobs = arguments.jobs;
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());

  std::vector<std::string> sources;
  std::vector<BuildItem> items;
  std::string error;
  bool expanded = ExpandSourceArguments(arguments.sources, &sources, &error);
  for (std::string& source : sources) {
    package::BuildPlan plan = package::PlanBuild(source, planOptions);
    items.push_back(BuildItem{std::move(source), std::move(plan), {}});
  }
  if (!expanded || FindDuplicate(items, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    if (arguments.json)
      std::fprintf(out, "%s\n", JsonText(Json{{"packages", Json::array()}, {"error", error}}).c_str());
    return kExitFailed;
  }

  if (arguments.dryRun) return RunDryRuns(&items, options, arguments.json, out, err);

  Progress progress(err, !arguments.quiet);
  // The totals are counted beside the builds, from the folder listings.
  std::atomic<bool> stopCounting{false};
  std::thread counter;
  if (progress.active()) {
    counter = std::thread([&] {
      for (const BuildItem& item : items) {
        if (stopCounting) return;
        package::BuildSize size = package::EstimateBuildSize(item.plan, options);
        progress.AddTotals(size.files, size.bytes);
      }
      progress.TotalsKnown();
    });
  }

  const bool several = items.size() > 1;
  BuildTally tally;
  JsonObjectWriter* document = nullptr;
  std::unique_ptr<JsonObjectWriter> jsonWriter;
  if (arguments.json) {
    jsonWriter = std::make_unique<JsonObjectWriter>(out);
    document = jsonWriter.get();
    document->BeginArray("packages");
  }
  auto build = [&](size_t i) {
    BuildItem& item = items[i];
    package::BuildOptions itemOptions = options;
    if (progress.active()) {
      progress.SetItem(item.plan.pathPlanned() ? item.plan.packageFileName : item.source);
      itemOptions.filePacked = [&progress](uint64_t size) { progress.AddDone(1, size); };
    }
    item.result = package::BuildPackage(item.plan, itemOptions);
  };
  BuildInOrder(items.size(), jobs, build, [&](size_t i) {
    const BuildItem& item = items[i];
    tally.Add(ExitCodeOf(item.result));
    progress.Interrupt([&] {
      if (document) document->Element(ItemJson(item));
      PrintResult(item.result, arguments.json, out, err);
    });
  });
  stopCounting = true;
  if (counter.joinable()) counter.join();
  progress.Finish();

  if (document) {
    EndBuildDocument(document, tally);
  } else if (several) {
    PrintSummary(tally, false, out);
  }
  return tally.worst;
}

}  // namespace cli
