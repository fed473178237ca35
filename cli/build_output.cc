/*
 * Turns the results of builds and dry runs into what the user sees: text lines, JSON objects, exit
 * codes and closing totals. ExitCodeOf ranks an outcome, and that rank steers the rest: the
 * single-item printers stop at the status when a build failed, and BuildTally files each result
 * under its code for the summaries to read. ItemJson shapes one build, and DryRunJson starts from
 * that object and reworks it. The two folder functions word a refusal alike, one by trying to make
 * the folder and the other by only looking.
 */
#include "cli/build_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/counted.h"
#include "base/device_name.h"
#include "package/display_text.h"
#include "package/paths.h"
#include "platform/file_paths.h"
#include "platform/folder_listing.h"
#include "platform/temporary_file.h"

namespace cli {

namespace {

// The last three outcomes all fall out of the switch to "failed", the same grouping ExitCodeOf
// uses, so the word and the code in one JSON object agree. With no default case, a compiler can
// warn when an enumerator is added and not handled.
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

}  // namespace

// The codes rise with severity from 0 to 2, and BuildTally relies on that twice: std::max picks
// the worst one, and the code is the index into its three counts. A fourth code would need a
// larger array there.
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

void PrintLeftOut(const package::BuildResult& result, std::FILE* err) {
  for (const std::string& item : result.leftOut)
    std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
  std::fflush(err);
}

void PrintResult(const package::BuildResult& result, bool json, std::FILE* out, std::FILE* err) {
  // A failure is an error, not a result: standard error alone says it.
  if (ExitCodeOf(result) == kExitFailed) {
    std::fprintf(err, "quorvel-pack: %s\n", result.statusText.c_str());
    std::fflush(err);
    return;
  }
  if (!json && result.ignored.empty()) std::fprintf(out, "%s\n", result.statusText.c_str());
  if (!json && !result.ignored.empty())
    std::fprintf(out, "%s (%zu ignored)\n", result.statusText.c_str(), result.ignored.size());
  // Flushed before the left-out lines go to standard error, so that the status comes first when
  // both streams end in the same terminal.
  std::fflush(out);
  PrintLeftOut(result, err);
}

Json ItemJson(const BuildItem& item) {
  Json object;
  PutText(object, "source", item.source);
  const package::BuildResult& result = item.result;
  // The name in the result wins and the planned one stands in when the result has none. If both
  // are empty the field becomes null, so a reader need not treat an empty string as a name.
  PutText(object, "package",
          result.packageFileName.empty() ? item.plan.packageFileName : result.packageFileName);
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

void PrintDryRun(const BuildItem& item, const package::DryRun& run, std::FILE* out, std::FILE* err) {
  const package::BuildResult& result = run.build;
  // A failed dry run has no listing to show, so it takes the path of a failed build. Passing false
  // for json changes nothing here, as PrintResult returns before it looks at that flag.
  if (ExitCodeOf(result) == kExitFailed) {
    PrintResult(result, false, out, err);
    return;
  }
  // Every entry is named from the item folder, as the records are.
  auto inItem = [&item](const std::string& path) { return package::InFolder(path, item.plan.folder); };
  // This local hides the namespace of the same name in ordinary use, but a name before :: is
  // looked up among namespaces and types only, so the package:: calls below still compile.
  const std::string package = package::DisplayText(result.packageFileName);
  std::fprintf(out, "package %s, kind %s\n", package.c_str(), run.kind);
  std::fprintf(out, "header line 2: %s\n", package::DisplayText(run.fileName).c_str());
  std::fprintf(out, "header line 3: %s\n", package::DisplayText(run.contentPath).c_str());
  for (const package::DryRunRecord& record : run.records)
    std::fprintf(out, "record %s (%s)\n", record.path.c_str(),
                 base::Counted(record.size, "byte", "bytes").c_str());
  for (const package::Omission& omission : result.omissions) {
    std::fprintf(out, "%s %s: %s\n", omission.passedOver ? "passed over" : "left out",
                 inItem(omission.path).c_str(), omission.reason.c_str());
  }
  for (const package::IgnoredEntry& ignored : result.ignored) {
    std::fprintf(out, "ignored %s: %s line %zu: %s\n", inItem(ignored.path).c_str(), package::kIgnoreFileName,
                 ignored.line, package::DisplayFileLine(ignored.rule).c_str());
  }
  for (const package::WorkFileHint& hint : result.hints) {
    std::fprintf(out, "hint %s: %s; add the line \"%s\" to %s\n", inItem(hint.path).c_str(),
                 hint.what.c_str(), package::DisplayFileLine(hint.pattern).c_str(), package::kIgnoreFileName);
  }
  // Without any records there is no file the note could apply to, so it is left away.
  if (!run.filesOpened && !run.records.empty()) {
    std::fprintf(out,
                 "files checked for reading only, not opened: one the build cannot open for another reason "
                 "(a lease, the limit on open files) is left out by the build alone\n");
  }
  // The first argument is the subject of the line: the package name here, a count of packages in
  // PrintDryRunSummary.
  std::fprintf(out, "%s\n",
               package::DryRunTotals(package, result.filesPacked, result.bytesPacked, result.ignored.size(),
                                     result.leftOut.size())
                   .c_str());
  std::fflush(out);
}

Json DryRunJson(const BuildItem& item, const package::DryRun& run) {
  const package::BuildResult& result = run.build;
  Json object = ItemJson(item);
  // The flat fields of a build are taken out because a dry run says more: files and bytes move
  // into "totals", while "leftOut" and "ignored" come back as arrays of objects. The exit code is
  // set again at the end.
  object.erase("files");
  object.erase("bytes");
  object.erase("leftOut");
  object.erase("ignored");
  object.erase("exitCode");
  // kind can be null, so it is tested before a Json is made from it. The header fields then become
  // null too, which keeps the same keys in every object.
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
    // Begun as an array rather than a plain Json, so that a list without entries is written as []
    // and not as null.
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
  // Omissions arrive as one list and are split by their flag, each half keeping its order. Three
  // omissions of which one is passed over give totals of 2 for "leftOut" and 1 for "passedOver".
  std::vector<package::Omission> leftOut, passedOver;
  for (const package::Omission& omission : result.omissions)
    (omission.passedOver ? passedOver : leftOut).push_back(omission);
  auto reason = [](Json& e, const package::Omission& omission) { e["reason"] = omission.reason; };
  object["leftOut"] = array(leftOut, reason);
  object["passedOver"] = array(passedOver, reason);
  object["ignored"] = array(result.ignored, [](Json& e, const package::IgnoredEntry& entry) {
    PutText(e, "rule", entry.rule);
    e["line"] = entry.line;
  });
  object["hints"] = array(result.hints, [](Json& e, const package::WorkFileHint& hint) {
    e["pattern"] = hint.pattern;
    e["what"] = hint.what;
  });
  object["totals"] = Json{{"files", result.filesPacked},      {"bytes", result.bytesPacked},
                          {"leftOut", leftOut.size()},        {"passedOver", passedOver.size()},
                          {"ignored", result.ignored.size()}, {"hints", result.hints.size()}};
  object["filesOpened"] = run.filesOpened;
  object["exitCode"] = ExitCodeOf(result);
  return object;
}

// An empty folder means none was asked for and succeeds without touching the disk. The error names
// the folder that MakeFolders reports as failing, which may be one above the folder asked for. On
// success *error is left as it was.
bool MakeOutputFolder(const std::string& folder, std::string* error) {
  std::string failedFolder, reason;
  if (folder.empty() || platform::MakeFolders(folder, &failedFolder, &reason)) return true;
  *error = "cannot make folder " + package::DisplayText(failedFolder) + ": " + reason;
  return false;
}

// Climbs from the folder towards the root until a look-up finds something. That first existing
// entry decides: a folder or a link to one means the missing rest could go below it, anything else
// is in the way. A folder "a/b/c" where "a/b" is a file is refused with "a/b" in the message.
bool OutputFolderCouldBeMade(const std::string& folder, std::string* error) {
  if (folder.empty()) return true;
  std::string path = folder;
  if (!platform::IsPathSeparator(path.back())) path += platform::kPathSeparator;
  for (;;) {
    // The look-up gets the name without its trailing separators, so "out//" is asked for as "out".
    // The size check keeps a lone "/" from becoming empty.
    std::string bare = path;
    while (bare.size() > 1 && platform::IsPathSeparator(bare.back())) bare.pop_back();
    platform::FolderEntry entry;
    std::string storedName, lookUpError;
    if (platform::LookUpEntry(bare, &entry, &storedName, &lookUpError)) {
      if (entry.type == platform::EntryType::kFolder || entry.type == platform::EntryType::kFolderLink)
        return true;
      // On Windows a device answers to its name in any folder, as the
      // build's attempt finds.
      const std::string name = package::BaseName(bare);
      // The separator stands in for a test of the platform, so elsewhere a file with such a name
      // is reported as an ordinary file.
      const bool device = platform::kPathSeparator == '\\' && base::IsDeviceName(name);
      *error = "cannot make folder " + package::DisplayText(bare) + ": " +
               (device ? "its name is the device name \"" + package::DisplayText(name) + "\""
                       : std::string("a file has its name"));
      return false;
    }
    // Reached when the look-up failed, which says nothing against the folder itself. The climb
    // ends when nothing is left above or when the parent is the path itself; without that second
    // test it would loop forever at such a path.
    const std::string above = package::ParentFolder(path);
    if (above.empty() || above == path) return true;
    path = above;
  }
}

// A complete build of 3 files followed by a failed one gives worst 2, counts {1, 0, 1}, total 2
// and files 3.
void BuildTally::Add(const package::BuildResult& result) {
  const int exitCode = ExitCodeOf(result);
  worst = std::max(worst, exitCode);
  counts[exitCode] += 1;
  total += 1;
  // A failed build wrote no package, so it is counted above but adds nothing to the sums of what
  // the packages hold.
  if (exitCode == kExitFailed) return;
  files += result.filesPacked;
  bytes += result.bytesPacked;
  ignored += result.ignored.size();
  leftOut += result.leftOut.size();
}

// The caller must have the array of items open, since the first step closes it; the fields that
// follow belong to the document itself.
void EndBuildDocument(JsonObjectWriter* document, const BuildTally& tally) {
  document->EndArray();
  document->Field("complete", tally.counts[kExitOk]);
  document->Field("incomplete", tally.counts[kExitWarnings]);
  document->Field("failed", tally.counts[kExitFailed]);
  document->Field("exitCode", tally.worst);
  document->Field("error", nullptr);
  document->End();
}

void PrintSummary(const BuildTally& tally, std::FILE* out) {
  std::fprintf(out, "%zu packages: %zu created, %zu with items left out, %zu not written; %s\n", tally.total,
               tally.counts[kExitOk], tally.counts[kExitWarnings], tally.counts[kExitFailed],
               base::FilesAndSize(tally.files, tally.bytes).c_str());
}

void PrintDryRunSummary(const BuildTally& tally, std::FILE* out) {
  // Cannot wrap below zero, because Add raises total each time it raises one of the counts. With 5
  // runs and 2 failed, the line speaks of 3 packages and then adds the 2 not written.
  const size_t written = tally.total - tally.counts[kExitFailed];
  std::string line = package::DryRunTotals(base::Counted(written, "package", "packages"), tally.files,
                                           tally.bytes, tally.ignored, tally.leftOut);
  if (tally.counts[kExitFailed] > 0)
    line += "; " + base::Counted(tally.counts[kExitFailed], "package", "packages") + " not written";
  std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace cli
