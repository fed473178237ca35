// quorvel-pack build [options] SOURCE_PATH... : the dialog's Build button,
// from a script, for one item or many.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "cli/verb_parser.h"
#include "package/build_package.h"
#include "package/dry_run.h"
#include "package/entry_name.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/file_watcher.h"
#include "platform/input_file.h"

namespace cli {

namespace {

const char kBuildDescription[] =
    "Builds the package of the item that each SOURCE_PATH lies in, exactly as the\n"
    "packager dialog does, in the current directory or in DIR. @LISTFILE stands\n"
    "for the source paths in LISTFILE, one a line, relative to the current\n"
    "directory; blank lines and lines whose first character other than a blank is\n"
    "# are skipped. With several source paths, up to N items are built at once\n"
    "(default: the number of cores) and each package is the one a build of its\n"
    "path alone would write; one status line is printed per package, in the\n"
    "order given, then a summary. Two paths that give one package name are\n"
    "refused before anything is built. Names inside the package are written in\n"
    "Windows code page N (default: 1252 on Linux, the system's ANSI code page on\n"
    "Windows); a file or folder whose name that code page cannot hold exactly is\n"
    "left out and named. On a terminal, a run of more than half a second shows\n"
    "its progress on one line of standard error unless --quiet is given.\n"
    "A file .quorvelignore in the item folder names what to keep out, one\n"
    "pattern a line; ignored entries are counted, not left out. --dry-run\n"
    "writes nothing and prints what a build would write: the package, every\n"
    "record, every entry left out (also those a build passes over without a\n"
    "word) or ignored, and work files worth ignoring.\n"
    "Exit status: 0 complete, 1 written with items left out, 2 not written;\n"
    "for several packages, the worst of them; a dry run exits as the build\n"
    "would.\n";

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
    parser.AddPaths("SOURCE_PATH", &sources, "a file inside the item folder, or @LISTFILE")->required();
  }
};

struct Item {
  std::string source;
  std::string plannedName;  // empty when the path can make no package
  package::BuildResult result;
};

// The lines of LISTFILE that name source paths. False with `error` naming
// the list file when it cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>* sources, std::string* error) {
  platform::InputFile file;
  if (!file.Open(path, error)) {
    *error = "cannot read the list file " + package::DisplayText(path) + ": " + *error;
    return false;
  }
  std::string text;
  char buffer[1 << 16];
  size_t count = 0;
  do {
    if (!file.Read(buffer, sizeof buffer, &count, error)) {
      *error = "cannot read the list file " + package::DisplayText(path) + ": " + *error;
      return false;
    }
    text.append(buffer, count);
  } while (count > 0);
  // A byte order mark from an editor on Windows is not part of the first path.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    sources->push_back(line);
  }
  return true;
}

bool ExpandSources(const std::vector<std::string>& arguments, std::vector<Item>* items, std::string* error) {
  for (const std::string& argument : arguments) {
    std::vector<std::string> sources;
    if (argument[0] == '@') {
      if (!ReadListFile(argument.substr(1), &sources, error)) return false;
    } else {
      sources.push_back(argument);
    }
    for (std::string& source : sources) items->push_back(Item{std::move(source), {}, {}});
  }
  if (items->empty()) {
    *error = "the list files name no source path";
    return false;
  }
  return true;
}

// Two items whose packages would take one name (as the file system
// compares names) would overwrite each other: refused before any build.
bool FindDuplicate(std::vector<Item>* items, const package::BuildOptions& options, std::string* error) {
  for (size_t i = 0; i < items->size(); ++i) {
    Item& item = (*items)[i];
    std::string refusal;
    package::BuildInputs inputs;
    if (!package::PlanBuildInputs(item.source, options, &inputs, &refusal)) continue;
    item.plannedName = inputs.packageFileName;
    for (size_t k = 0; k < i; ++k) {
      const Item& earlier = (*items)[k];
      if (!earlier.plannedName.empty() && platform::SameFileName(earlier.plannedName, item.plannedName)) {
        *error = package::DisplayText(earlier.source) + " and " + package::DisplayText(item.source) +
                 " both give package " + package::DisplayText(item.plannedName) + ": nothing built";
        return true;
      }
    }
  }
  return false;
}

int ExitCodeOf(const package::BuildResult& result) {
  switch (result.outcome) {
    case package::BuildOutcome::kComplete:
      return kExitOk;
    case package::BuildOutcome::kIncomplete:
      return kExitWarnings;
    case package::BuildOutcome::kFailed:
    case package::BuildOutcome::kCancelled:
    case package::BuildOutcome::kNoStatus:
      break;
  }
  return kExitFailed;
}

const char* OutcomeName(package::BuildOutcome outcome) {
  switch (outcome) {
    case package::BuildOutcome::kComplete:
      return "complete";
    case package::BuildOutcome::kIncomplete:
      return "incomplete";
    case package::BuildOutcome::kFailed:
    case package::BuildOutcome::kCancelled:
    case package::BuildOutcome::kNoStatus:
      break;
  }
  return "failed";
}

// What a single build has always printed: the status on standard output,
// each left-out item and a failure on standard error.
void PrintResult(const package::BuildResult& result, bool json, std::FILE* out, std::FILE* err) {
  if (!json && result.ignored.empty()) std::fprintf(out, "%s\n", result.statusText.c_str());
  if (!json && !result.ignored.empty())
    std::fprintf(out, "%s (%zu ignored)\n", result.statusText.c_str(), result.ignored.size());
  for (const std::string& item : result.leftOut)
    std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
  if (ExitCodeOf(result) == kExitFailed) {
    std::fprintf(err, "quorvel-pack: %s\n", result.statusText.c_str());
  }
  std::fflush(out);
  std::fflush(err);
}

Json ItemJson(const Item& item) {
  Json object;
  PutText(object, "source", item.source);
  const package::BuildResult& result = item.result;
  PutText(object, "package", result.packageFileName.empty() ? item.plannedName : result.packageFileName);
  if (object["package"] == "") object["package"] = nullptr;
  object["outcome"] = OutcomeName(result.outcome);
  object["status"] = result.statusText;
  object["files"] = result.filesPacked;
  object["bytes"] = result.bytesPacked;
  object["leftOut"] = result.leftOut;
  object["ignored"] = result.ignored.size();
  object["exitCode"] = ExitCodeOf(result);
  return object;
}

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The last line of a dry run: what the build would say, and the counts.
std::string DryRunSummary(const package::DryRun& run) {
  const package::BuildResult& result = run.build;
  std::string line;
  if (result.outcome == package::BuildOutcome::kComplete) {
    line = "Would create package " + result.packageFileName;
  } else {
    line = "Would leave out " + Plural(result.leftOut.size(), "item", "items") + " from package " +
           result.packageFileName;
  }
  return line + ": " + Plural(result.filesPacked, "file", "files") + ", " +
         Plural(result.bytesPacked, "byte", "bytes") + ", " + std::to_string(result.omissions.size()) +
         " left out, " + std::to_string(result.ignored.size()) + " ignored";
}

void PrintDryRun(const package::DryRun& run, std::FILE* out, std::FILE* err) {
  const package::BuildResult& result = run.build;
  if (ExitCodeOf(result) == kExitFailed) {
    PrintResult(result, false, out, err);
    return;
  }
  std::fprintf(out, "package %s, kind %s\n", package::DisplayText(result.packageFileName).c_str(), run.kind);
  std::fprintf(out, "header line 2: %s\n", package::DisplayText(run.fileName).c_str());
  std::fprintf(out, "header line 3: %s\n", package::DisplayText(run.contentPath).c_str());
  for (const package::DryRunRecord& record : run.records)
    std::fprintf(out, "record %s (%s)\n", record.path.c_str(), Plural(record.size, "byte", "bytes").c_str());
  for (const package::Omission& omission : result.omissions) {
    std::fprintf(out, "left out %s: %s%s\n", omission.path.c_str(), omission.reason.c_str(),
                 omission.silent ? " (silently)" : "");
  }
  for (const package::IgnoredEntry& ignored : result.ignored) {
    std::fprintf(out, "ignored %s: %s line %zu: %s\n", ignored.path.c_str(), package::kIgnoreFileName,
                 ignored.line, package::DisplayText(ignored.rule).c_str());
  }
  for (const package::WorkFileHint& hint : result.hints) {
    std::fprintf(out, "consider ignoring %s: %s (pattern %s)\n", hint.path.c_str(), hint.what.c_str(),
                 hint.pattern.c_str());
  }
  std::fprintf(out, "%s\n", DryRunSummary(run).c_str());
  std::fflush(out);
}

Json DryRunJson(const Item& item, const package::DryRun& run) {
  const package::BuildResult& result = run.build;
  Json object = ItemJson(item);
  object.erase("files");
  object.erase("bytes");
  object.erase("leftOut");
  object.erase("ignored");
  object.erase("exitCode");
  object["kind"] = run.kind ? Json(run.kind) : Json(nullptr);
  if (run.kind) {
    PutText(object, "fileName", run.fileName);
    PutText(object, "contentPath", run.contentPath);
  } else {
    object["fileName"] = nullptr;
    object["contentPath"] = nullptr;
  }
  // Every element names its entry by "path" first.
  auto array = [](const auto& entries, auto fill) {
    Json elements = Json::array();
    for (const auto& entry : entries) {
      Json element;
      PutText(element, "path", entry.path);
      fill(element, entry);
      elements.push_back(std::move(element));
    }
    return elements;
  };
  object["records"] =
      array(run.records, [](Json& e, const package::DryRunRecord& record) { e["size"] = record.size; });
  object["leftOut"] = array(result.omissions, [](Json& e, const package::Omission& omission) {
    e["reason"] = omission.reason;
    e["silent"] = omission.silent;
  });
  object["ignored"] = array(result.ignored, [](Json& e, const package::IgnoredEntry& entry) {
    PutText(e, "rule", entry.rule);
    e["line"] = entry.line;
  });
  object["hints"] = array(result.hints, [](Json& e, const package::WorkFileHint& hint) {
    e["pattern"] = hint.pattern;
    e["what"] = hint.what;
  });
  object["totals"] = Json{{"files", result.filesPacked},        {"bytes", result.bytesPacked},
                          {"leftOut", result.omissions.size()}, {"leftOutNamed", result.leftOut.size()},
                          {"ignored", result.ignored.size()},   {"hints", result.hints.size()}};
  object["exitCode"] = ExitCodeOf(result);
  return object;
}

// Each item's dry run in turn: nothing is written, so there is nothing to
// wait for that several jobs would share.
int RunDryRuns(std::vector<Item>* items, const package::BuildOptions& options, bool json, std::FILE* out,
               std::FILE* err) {
  int worst = kExitOk;
  size_t counts[3] = {0, 0, 0};
  std::unique_ptr<JsonObjectWriter> document;
  if (json) {
    document = std::make_unique<JsonObjectWriter>(out);
    document->Field("dryRun", true);
    document->BeginArray("packages");
  }
  for (Item& item : *items) {
    package::DryRun run = package::DryRunBuild(item.source, options);
    int code = ExitCodeOf(run.build);
    worst = std::max(worst, code);
    counts[code] += 1;
    if (document) {
      item.result = run.build;
      document->Element(DryRunJson(item, run));
      if (code == kExitFailed) std::fprintf(err, "quorvel-pack: %s\n", run.build.statusText.c_str());
    } else {
      PrintDryRun(run, out, err);
    }
  }
  if (document) {
    document->EndArray();
    document->Field("complete", counts[kExitOk]);
    document->Field("incomplete", counts[kExitWarnings]);
    document->Field("failed", counts[kExitFailed]);
    document->Field("exitCode", worst);
    document->Field("error", nullptr);
    document->End();
  } else if (items->size() > 1) {
    std::fprintf(out,
                 "%zu packages: %zu would be created, %zu with items left out, %zu would not be written\n",
                 items->size(), counts[kExitOk], counts[kExitWarnings], counts[kExitFailed]);
  }
  return worst;
}

// Builds every item on up to `jobs` threads and hands each result to
// `finished` in input order, on the calling thread, as soon as it and every
// item before it are done.
void BuildAll(std::vector<Item>* items, const package::BuildOptions& options, unsigned jobs,
              Progress* progress, const std::function<void(const Item&)>& finished) {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<bool> ready(items->size(), false);
  auto build = [&](size_t i) {
    Item& item = (*items)[i];
    package::BuildOptions itemOptions = options;
    if (progress->active()) {
      progress->SetItem(item.plannedName.empty() ? item.source : item.plannedName);
      itemOptions.filePacked = [progress](uint64_t size) { progress->AddDone(1, size); };
    }
    package::BuildResult result = package::BuildPackage(item.source, itemOptions);
    std::lock_guard<std::mutex> lock(mutex);
    item.result = std::move(result);
    ready[i] = true;
    done.notify_all();
  };
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < items->size(); i = next++) build(i);
  };
  unsigned threads = static_cast<unsigned>(std::min<size_t>(jobs, items->size()));
  std::vector<std::thread> workers;
  // One item, or one job: built on this thread, as a single build always was.
  if (threads <= 1) {
    for (size_t i = 0; i < items->size(); ++i) {
      build(i);
      finished((*items)[i]);
    }
    return;
  }
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  for (size_t i = 0; i < items->size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[i]; });
    }
    finished((*items)[i]);
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

std::string BuildUsage() { return BuildVerb().parser.Usage(); }

int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err) {
  BuildVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  package::BuildOptions options;
  options.codePage = arguments.codePage;
  if (!arguments.outputFolder.empty()) {
    options.outputFolder = arguments.outputFolder;
    if (!platform::IsPathSeparator(options.outputFolder.back()))
      options.outputFolder += platform::kPathSeparator;
  }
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

  std::vector<Item> items;
  std::string error;
  if (!ExpandSources(arguments.sources, &items, &error) || FindDuplicate(&items, options, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    if (arguments.json)
      std::fprintf(out, "%s\n", Json{{"packages", Json::array()}, {"error", error}}.dump().c_str());
    return kExitFailed;
  }

  if (arguments.dryRun) return RunDryRuns(&items, options, arguments.json, out, err);

  Progress progress(err, !arguments.quiet);
  // The totals are counted beside the builds, from the folder listings.
  std::atomic<bool> stopCounting{false};
  std::thread counter;
  if (progress.active()) {
    counter = std::thread([&] {
      for (const Item& item : items) {
        if (stopCounting) return;
        package::BuildSize size = package::EstimateBuildSize(item.source, options);
        progress.AddTotals(size.files, size.bytes);
      }
      progress.TotalsKnown();
    });
  }

  const bool several = items.size() > 1;
  int worst = kExitOk;
  size_t counts[3] = {0, 0, 0};
  JsonObjectWriter* document = nullptr;
  std::unique_ptr<JsonObjectWriter> jsonWriter;
  if (arguments.json) {
    jsonWriter = std::make_unique<JsonObjectWriter>(out);
    document = jsonWriter.get();
    document->BeginArray("packages");
  }
  BuildAll(&items, options, jobs, &progress, [&](const Item& item) {
    int code = ExitCodeOf(item.result);
    worst = std::max(worst, code);
    counts[code] += 1;
    progress.Interrupt([&] {
      if (document) document->Element(ItemJson(item));
      PrintResult(item.result, arguments.json, out, err);
    });
  });
  stopCounting = true;
  if (counter.joinable()) counter.join();
  progress.Finish();

  if (document) {
    document->EndArray();
    document->Field("complete", counts[kExitOk]);
    document->Field("incomplete", counts[kExitWarnings]);
    document->Field("failed", counts[kExitFailed]);
    document->Field("exitCode", worst);
    document->Field("error", nullptr);
    document->End();
  } else if (several) {
    std::fprintf(out, "%zu packages: %zu created, %zu with items left out, %zu not written\n", items.size(),
                 counts[kExitOk], counts[kExitWarnings], counts[kExitFailed]);
  }
  return worst;
}

}  // namespace cli
