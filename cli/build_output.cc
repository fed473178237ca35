#include "cli/build_output.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/counted.h"
#include "package/display_text.h"

namespace cli {

namespace {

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

// The last line of a dry run: what the build would say, and the counts.
std::string DryRunSummary(const package::DryRun& run) {
  const package::BuildResult& result = run.build;
  std::string line;
  if (result.outcome == package::BuildOutcome::kComplete) {
    line = "Would create package " + result.packageFileName;
  } else {
    line = "Would leave out " + base::Counted(result.leftOut.size(), "item", "items") + " from package " +
           result.packageFileName;
  }
  return line + ": " + base::Counted(result.filesPacked, "file", "files") + ", " +
         base::Counted(result.bytesPacked, "byte", "bytes") + ", " + std::to_string(result.leftOut.size()) +
         " left out, " + std::to_string(result.omissions.size() - result.leftOut.size()) + " passed over, " +
         std::to_string(result.ignored.size()) + " ignored";
}

}  // namespace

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

void PrintProblems(const package::BuildResult& result, std::FILE* err) {
  for (const std::string& item : result.leftOut)
    std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
  if (ExitCodeOf(result) == kExitFailed) {
    std::fprintf(err, "quorvel-pack: %s\n", result.statusText.c_str());
  }
  std::fflush(err);
}

void PrintResult(const package::BuildResult& result, bool json, std::FILE* out, std::FILE* err) {
  if (!json && result.ignored.empty()) std::fprintf(out, "%s\n", result.statusText.c_str());
  if (!json && !result.ignored.empty())
    std::fprintf(out, "%s (%zu ignored)\n", result.statusText.c_str(), result.ignored.size());
  std::fflush(out);
  PrintProblems(result, err);
}

Json ItemJson(const BuildItem& item) {
  Json object;
  PutText(object, "source", item.source);
  const package::BuildResult& result = item.result;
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
    std::fprintf(out, "record %s (%s)\n", record.path.c_str(),
                 base::Counted(record.size, "byte", "bytes").c_str());
  for (const package::Omission& omission : result.omissions) {
    std::fprintf(out, "%s %s: %s\n", omission.passedOver ? "passed over" : "left out", omission.path.c_str(),
                 omission.reason.c_str());
  }
  for (const package::IgnoredEntry& ignored : result.ignored) {
    std::fprintf(out, "ignored %s: %s line %zu: %s\n", ignored.path.c_str(), package::kIgnoreFileName,
                 ignored.line, package::DisplayFileLine(ignored.rule).c_str());
  }
  for (const package::WorkFileHint& hint : result.hints) {
    std::fprintf(out, "consider ignoring %s: %s (pattern %s)\n", hint.path.c_str(), hint.what.c_str(),
                 hint.pattern.c_str());
  }
  if (!run.filesOpened && !run.records.empty()) {
    std::fprintf(out,
                 "files checked for reading only, not opened: one the build cannot open for another reason "
                 "(a lease, the limit on open files) is left out by the build alone\n");
  }
  std::fprintf(out, "%s\n", DryRunSummary(run).c_str());
  std::fflush(out);
}

Json DryRunJson(const BuildItem& item, const package::DryRun& run) {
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

void BuildTally::Add(int exitCode) {
  worst = std::max(worst, exitCode);
  counts[exitCode] += 1;
  total += 1;
}

void EndBuildDocument(JsonObjectWriter* document, const BuildTally& tally) {
  document->EndArray();
  document->Field("complete", tally.counts[kExitOk]);
  document->Field("incomplete", tally.counts[kExitWarnings]);
  document->Field("failed", tally.counts[kExitFailed]);
  document->Field("exitCode", tally.worst);
  document->Field("error", nullptr);
  document->End();
}

void PrintSummary(const BuildTally& tally, bool dryRun, std::FILE* out) {
  if (dryRun) {
    std::fprintf(out,
                 "%zu packages: %zu would be created, %zu with items left out, %zu would not be written\n",
                 tally.total, tally.counts[kExitOk], tally.counts[kExitWarnings], tally.counts[kExitFailed]);
  } else {
    std::fprintf(out, "%zu packages: %zu created, %zu with items left out, %zu not written\n", tally.total,
                 tally.counts[kExitOk], tally.counts[kExitWarnings], tally.counts[kExitFailed]);
  }
}

}  // namespace cli
