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
    "folder it names, exactly as the packager dialog does, in the current\n"
    "directory or in DIR, which is made, with the folders above it, when missing.\n"
    "@LISTFILE stands for the source paths in LISTFILE, one a line, relative to\n"
    "the current directory; blank lines and lines whose first character other than\n"
    "a blank is # are skipped. With several source paths, up to N items are built\n"
    "at once and each package is the one a build of its path alone would write;\n"
    "one status line is printed per package on standard output, in the order\n"
    "given, then a summary. Failures and left-out entries go to standard error.\n"
    "Two paths that give one package name are refused before anything is built.\n"
    "Names inside the package are written in Windows code page N; a file or folder\n"
    "whose name that code page cannot hold exactly is left out and named. On a\n"
    "terminal, a run of more than half a second shows its progress on one line of\n"
    "standard error unless --quiet is given.\n"
    "A file .quorvelignore in the item folder names what to keep out, one pattern\n"
    "a line; ignored entries are counted, not left out. --dry-run writes nothing\n"
    "and prints what a build would write: the package, every record, every entry\n"
    "left out or passed over (those a build skips without a word) or ignored, and\n"
    "work files worth ignoring, with the line to add to .quorvelignore.\n"
    "Exit status: 0 complete, 1 written with items left out, 2 not written; for\n"
    "several packages, the worst of them; a dry run exits as the build would.\n";

// -j's default, as --help states it and as the build takes it.
const char kDefaultJobs[] = "the number of cores";
// hardware_concurrency may give 0 where the core count is not known; the floor of 1 still leaves
// one job then.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// The constructor gives the parser the addresses of these fields and Parse fills them in later, so
// the object has to stay in place between the two.
struct BuildVerb {
  std::vector<std::string> sources;
  unsigned codePage = 0;
  // 0 stands for an absent -j, which the option itself cannot give as its range starts at 1;
  // RunBuild then takes DefaultJobs.
  unsigned jobs = 0;
  std::string outputFolder;
  bool json = false, quiet = false, dryRun = false;
  VerbParser parser{"build", kBuildDescription};

  BuildVerb() {
    parser.AddCodePage(&codePage);
    parser.AddNumber("-j,--jobs", &jobs, 1, 64,
                     std::string("build up to N items at once, 1 to 64 (default: ") + kDefaultJobs + ")");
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
  // Each item is held against the ones before it, and the first clash ends the search: with
  // clashing items at 0 and 2, i = 2 meets k = 0. One path given twice clashes too.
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

// The folder a build would make for -o DIR lies in the nearest folder above
// it that is there: that one must take a new entry.
std::string NearestFolderThere(std::string folder) {
  platform::FileIdentity identity;
  // Climbs one folder at a time until one can be identified: with only T there, T/new/nested/dir
  // leads to T. An empty folder, as without -o, comes back unchanged.
  while (!folder.empty() && !platform::IdentifyFile(folder, &identity)) {
    const std::string above = package::ParentFolder(folder);
    // A path that is its own parent, such as a root, could keep the loop going for ever.
    if (above == folder) break;
    folder = above;
  }
  return folder;
}

// Each item's dry run in turn: nothing is written, so there is nothing to
// wait for that several jobs would share.
int RunDryRuns(std::vector<BuildItem>* items, package::BuildOptions options, bool json, std::FILE* out,
               std::FILE* err) {
  options.outputFolder = NearestFolderThere(options.outputFolder);
  BuildTally tally;
  std::unique_ptr<JsonObjectWriter> document;
  if (json) {
    document = std::make_unique<JsonObjectWriter>(out);
    document->Field("dryRun", true);
    document->BeginArray("packages");
  }
  for (BuildItem& item : *items) {
    package::DryRun run = package::DryRunBuild(item.plan, options);
    const int code = ExitCodeOf(run.build);
    if (document) {
      item.result = run.build;
      document->Element(DryRunJson(item, run));
      if (code == kExitFailed) std::fprintf(err, "quorvel-pack: %s\n", run.build.statusText.c_str());
    } else {
      // A blank line between the items that print one.
      if (code != kExitFailed && tally.total > tally.counts[kExitFailed]) std::fputc('\n', out);
      PrintDryRun(item, run, out, err);
    }
    // Added after printing, because the blank-line test above asks about earlier items only: after
    // one failed item, total and the failed count are both 1, so no listing came before and no
    // blank line is due.
    tally.Add(run.build);
  }
  if (document) {
    EndBuildDocument(document.get(), tally);
  } else if (items->size() > 1) {
    if (tally.total > tally.counts[kExitFailed]) std::fputc('\n', out);
    PrintDryRunSummary(tally, out);
  }
  return tally.worst;
}

}  // namespace

// Takes the text from the same parser that RunBuild uses, so usage and accepted options cannot
// drift apart.
std::string BuildUsage() { return BuildVerb().parser.Usage(); }

// What can refuse the whole run comes first: arguments, stop requests, list files, clashing names
// and the output folder. Past that point a failure belongs to one item's result, and the worst
// result decides the exit status.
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
  const unsigned jobs = arguments.jobs != 0 ? arguments.jobs : DefaultJobs();

  std::vector<std::string> sources;
  std::vector<BuildItem> items;
  std::string error;
  // A failure here is not reported at once: `expanded` is tested first in the condition below, so
  // FindDuplicate is skipped and cannot overwrite `error`.
  bool expanded = ExpandSourceArguments(arguments.sources, &sources, &error);
  for (std::string& source : sources) {
    package::BuildPlan plan = package::PlanBuild(source, planOptions);
    items.push_back(BuildItem{std::move(source), std::move(plan), {}});
  }
  // A dry run writes nothing, not even the output folder; nor does a build
  // none of whose items can be built (a mistyped path leaves no folder).
  const bool anyReady = std::any_of(items.begin(), items.end(), [](const BuildItem& item) {
    platform::FileIdentity folder;
    // ready() alone is not enough: the item folder must also be found on disk, or a mistyped path
    // would still lead to a new output folder.
    return item.plan.ready() && platform::IdentifyFile(item.plan.folder, &folder);
  });
  // The tests stop at the first failure, so the folder is made only once the names are known not
  // to clash. A dry run, or a run with nothing to build, merely asks whether it could be made; if
  // so, the run goes on and the items report their own outcomes.
  if (!expanded || FindDuplicate(items, &error) ||
      (arguments.dryRun || !anyReady ? !OutputFolderCouldBeMade(arguments.outputFolder, &error)
                                     : !MakeOutputFolder(arguments.outputFolder, &error))) {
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
    // The thread holds references to locals of this function, so it must be joined before they go.
    // It reads only `plan`, while the builds write only `result`, so the two share `items` without
    // a lock.
    counter = std::thread([&] {
      for (const BuildItem& item : items) {
        // Looked at between items, so the join below waits for at most one estimate. Returning
        // here skips TotalsKnown, as the totals are then incomplete.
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
  // May run for several items at once. Each call writes to its own item and its own copy of the
  // options, so setting filePacked does not disturb the others; progress is shared by them all.
  auto build = [&](size_t i) {
    BuildItem& item = items[i];
    package::BuildOptions itemOptions = options;
    const std::string& shown = item.plan.pathPlanned() ? item.plan.packageFileName : item.source;
    if (progress.active()) {
      progress.StartItem(shown);
      itemOptions.filePacked = [&progress](uint64_t size) { progress.AddDone(1, size); };
    }
    item.result = package::BuildPackage(item.plan, itemOptions);
    progress.EndItem(shown);
  };
  // tally, the JSON document and the streams are used without a lock, so the second function
  // relies on being called for one finished item at a time, in index order; the test for the last
  // item needs that order too.
  BuildInOrder(items.size(), jobs, build, [&](size_t i) {
    const BuildItem& item = items[i];
    tally.Add(item.result);
    auto print = [&] {
      if (document) document->Element(ItemJson(item));
      PrintResult(item.result, arguments.json, out, err);
    };
    // The last result ends the line for good: nothing draws it again after.
    if (i + 1 == items.size()) {
      progress.Finish();
      print();
    } else {
      progress.Interrupt(print);
    }
  });
  // Set before the join, so that the counter gives up the remaining items instead of measuring
  // them all. A thread still joinable when destroyed would end the program.
  stopCounting = true;
  if (counter.joinable()) counter.join();
  progress.Finish();

  if (document) {
    EndBuildDocument(document, tally);
  } else if (several) {
    PrintSummary(tally, out);
  }
  return tally.worst;
}

}  // namespace cli
