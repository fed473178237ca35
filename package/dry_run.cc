#include "package/dry_run.h"

#include <algorithm>

#include "base/counted.h"
#include "package/display_text.h"
#include "platform/code_page.h"
#include "platform/folder_listing.h"

namespace package {

namespace {

// Keeps each record's lines, never its data.
class DryRunSink : public RecordSink {
 public:
  DryRunSink(const platform::CodePage& codePage, DryRun* run) : codePage_(codePage), run_(run) {
    // Most names are plain ASCII, which needs no conversion where the code
    // page keeps it as it is; a number may name one that does not.
    std::string printable, text;
    for (char c = ' '; c < 0x7F; ++c) printable += c;
    asciiKept_ = codePage_.ToUtf8(printable, &text) && text == printable;
  }

  bool WriteHeader(const PackageHeader& header) override {
    run_->fileName = Text(header.fileName);
    run_->contentPath = Text(header.contentPath);
    return true;
  }
  bool WriteRecord(std::string_view folderLine, std::string_view name, const char*, uint64_t size) override {
    run_->records.push_back({DisplayPackageText(Text(RecordPath(folderLine, name))), size});
    return true;
  }
  RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                    platform::SourceFile& file, std::string*) override {
    WriteRecord(folderLine, name, nullptr, file.size());
    return RecordOutcome::kWritten;
  }
  FileCheck fileCheck() const override { return FileCheck::kOpen; }
  bool ok() const override { return true; }

 private:
  // Every name the walk hands on came from UTF-8 and converts back.
  std::string Text(std::string_view stored) const {
    std::string text;
    bool ascii =
        asciiKept_ && std::all_of(stored.begin(), stored.end(), [](char c) { return c >= ' ' && c < 0x7F; });
    if (ascii || !codePage_.ToUtf8(stored, &text)) text.assign(stored);
    return text;
  }

  const platform::CodePage& codePage_;
  DryRun* run_;
  bool asciiKept_ = false;
};

}  // namespace

DryRun DryRunBuild(const BuildPlan& plan, const BuildOptions& options) {
  DryRun run;
  run.filesOpened = platform::FolderListing::ProbeOpensFiles();
  // A refusal is the walk's to give, word for word.
  if (plan.pathPlanned()) run.kind = PackageKindName(plan.kind);
  if (plan.ready()) {
    std::string refusal = OutputRefusal(plan, options);
    if (!refusal.empty()) {
      run.build.outcome = BuildOutcome::kFailed;
      run.build.statusText = std::move(refusal);
      run.build.packageFileName = plan.packageFileName;
      return run;
    }
  }
  BuildOptions dryOptions = options;
  dryOptions.reportOmissions = true;
  DryRunSink sink(plan.codePage, &run);
  run.build = WalkBuild(plan, dryOptions, sink, {});
  if (run.build.outcome == BuildOutcome::kComplete || run.build.outcome == BuildOutcome::kIncomplete) {
    run.build.statusText = WrittenStatus(run.build);
  } else {
    run.records.clear();
  }
  return run;
}

std::string DryRunTotals(const std::string& into, uint64_t files, uint64_t bytes, size_t ignored,
                         size_t leftOut) {
  return "Would pack " + base::FilesAndSize(files, bytes) + " into " + into + "; " + std::to_string(ignored) +
         " ignored; " + std::to_string(leftOut) + " left out";
}

}  // namespace package
