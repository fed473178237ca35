#include "package/build_package.h"

#include <vector>

#include "package/display_text.h"
#include "package/package_format.h"
#include "package/package_reader.h"
#include "package/temporary_package.h"
#include "package/walkers.h"
#include "platform/code_page.h"
#include "platform/file_compare.h"
#include "platform/file_system.h"

namespace package {

namespace {

// A batch large enough that small records cost no system call of their own.
constexpr size_t kPackageBatch = 1 << 20;

BuildResult Refuse(std::string status, std::string packageFileName = {}) {
  BuildResult result;
  result.outcome = BuildOutcome::kFailed;
  result.statusText = std::move(status);
  result.packageFileName = std::move(packageFileName);
  return result;
}

// What a plan that cannot begin gives a build: nothing for no source path,
// otherwise its refusal.
BuildResult NotReady(const BuildPlan& plan) {
  if (plan.status == PlanStatus::kNoSourcePath) return BuildResult();
  return Refuse(plan.refusal);
}

// "Cannot create package NAME[ in FOLDER]: " and `reason`. A folder of -o
// is named: the reason alone ("no such folder") reads as if the item were
// missing.
std::string CannotCreate(const std::string& packageName, const std::string& outputFolder,
                         const std::string& reason) {
  const std::string where = outputFolder.empty() ? "" : " in " + DisplayText(outputFolder);
  return "Cannot create package " + packageName + where + ": " + reason;
}

std::string LeftOutStatus(size_t count, const std::string& packageFileName) {
  return "Left out " + std::to_string(count) + (count == 1 ? " item" : " items") + " from package " +
         packageFileName;
}

// Why nothing of the walk makes a package, or "" when it does.
std::string WalkRefusal(const BuildPlan& plan, const WalkContext& context) {
  if (plan.packsFolder()) {
    if (context.rootProblem.empty()) return "";
    return "Cannot build: the item folder " + DisplayText(plan.folder) + " " + context.rootProblem;
  }
  // A sound package holds its one file or is no package at all.
  if (context.filesPacked > 0) return "";
  std::string problem = context.rootProblem;
  if (problem.empty() && !context.leftOut.empty()) return "Cannot build: " + context.leftOut.front();
  if (problem.empty()) problem = "was not packed";
  return "Cannot build: " + DisplayText(plan.sourcePath) + " " + problem;
}

// Hands the header and every record of the plan to context.sink. In the
// output folder the package's own name and temporary packages are never
// packed, and the package in place nowhere.
void WalkPlan(const BuildPlan& plan, const BuildOptions& options, WalkContext& context) {
  const std::string& outputFolder = options.outputFolder;
  context.packageFileName = plan.packageFileName;
  context.cancel = options.cancel;
  context.filePacked = options.filePacked;
  context.reportOmissions = options.reportOmissions;
  context.ignore = plan.ignore.get();
  if (plan.packsFolder()) context.itemRoot = plan.folder;
  context.hasOutputFolder =
      platform::IdentifyFile(outputFolder.empty() ? "." : outputFolder, &context.outputFolder);
  platform::FileIdentity identity;
  if (platform::IdentifyFile(outputFolder + plan.packageFileName, &identity))
    context.excluded.push_back(identity);
  if (!context.sink.WriteHeader(plan.header)) return;
  if (plan.packsFolder()) {
    WriteFolderRecords(plan.folder, context, std::string());
  } else {
    WriteMatchRecords(plan.sourcePath, context, std::string());
  }
}

// True when `path` is a package with at least one record; a damaged one
// counts as empty, so that it is replaced.
bool PackageHoldsFiles(const std::string& path, const platform::CodePage& codePage) {
  FileSource source;
  std::string error;
  if (!source.Open(path, &error)) return false;
  PackageReader reader(&source, &codePage, 64 * 1024);
  PackageHeader header;
  PackageRecord record;
  return reader.ReadHeader(&header) && reader.Next(&record);
}

// The result of a walk that makes a package; its status is the caller's.
BuildResult WalkedResult(const BuildPlan& plan, WalkContext& context) {
  BuildResult result;
  result.packageFileName = plan.packageFileName;
  result.filesPacked = context.filesPacked;
  result.bytesPacked = context.bytesPacked;
  result.leftOut = std::move(context.leftOut);
  result.ignored = std::move(context.ignored);
  result.ignoreRules = plan.ignore;
  result.omissions = std::move(context.omissions);
  result.hints = std::move(context.hints);
  result.outcome = result.leftOut.empty() ? BuildOutcome::kComplete : BuildOutcome::kIncomplete;
  return result;
}

}  // namespace

namespace {

// Takes every record and keeps nothing; the walk counts them. Nothing is
// opened: the sizes are the listing's.
class ListingSink : public RecordSink {
 public:
  bool WriteHeader(const PackageHeader&) override { return true; }
  bool WriteRecord(std::string_view, std::string_view, const char*, uint64_t) override { return true; }
  RecordOutcome WriteRecordFromFile(std::string_view, std::string_view, platform::SourceFile&,
                                    std::string*) override {
    return RecordOutcome::kWritten;
  }
  FileCheck fileCheck() const override { return FileCheck::kListing; }
  bool ok() const override { return true; }
};

}  // namespace

BuildSize EstimateBuildSize(const BuildPlan& plan, const BuildOptions& options) {
  BuildSize size;
  if (!plan.ready()) return size;
  // The plan's own code page may be converting for its build on another
  // thread, and a conversion keeps state while it runs.
  platform::CodePage codePage;
  std::string error;
  if (!codePage.Open(plan.codePage.number(), &error)) return size;
  ListingSink sink;
  WalkContext context(sink, codePage);
  BuildOptions counting = options;
  counting.filePacked = nullptr;
  counting.reportOmissions = false;
  WalkPlan(plan, counting, context);
  size.files = context.filesPacked;
  size.bytes = context.bytesPacked;
  return size;
}

std::string OutputRefusal(const BuildPlan& plan, const BuildOptions& options) {
  std::string reason;
  if (platform::CheckPackageTarget(options.outputFolder, plan.packageFileName, &reason)) return "";
  return CannotCreate(plan.packageFileName, options.outputFolder, reason);
}

BuildResult WalkBuild(const BuildPlan& plan, const BuildOptions& options, RecordSink& sink,
                      const std::vector<platform::FileIdentity>& excluded) {
  if (!plan.ready()) return NotReady(plan);
  WalkContext context(sink, plan.codePage);
  context.excluded = excluded;
  WalkPlan(plan, options, context);
  // A sink that failed says why itself.
  if (!sink.ok()) return Refuse("", plan.packageFileName);
  if (context.cancelled()) {
    BuildResult cancelled = Refuse("Stopped", plan.packageFileName);
    cancelled.outcome = BuildOutcome::kCancelled;
    return cancelled;
  }
  std::string walkRefusal = WalkRefusal(plan, context);
  if (!walkRefusal.empty()) return Refuse(walkRefusal, plan.packageFileName);
  return WalkedResult(plan, context);
}

BuildResult BuildPackage(const BuildPlan& plan, const BuildOptions& options) {
  if (!plan.ready()) return NotReady(plan);
  // A size limit on files must fail a write, not end the process with the
  // temporary file left behind.
  platform::IgnoreFileSizeSignal();
  const std::string& packageName = plan.packageFileName;
  const std::string& outputFolder = options.outputFolder;

  // What the folder refuses is known before the walk, and a dry run tells
  // it in the same words.
  std::string refusal = OutputRefusal(plan, options);
  if (!refusal.empty()) return Refuse(refusal, packageName);
  std::string error;
  RemoveAbandonedPackages(outputFolder);
  platform::TemporaryFile temporary;
  std::string temporaryName;
  if (!CreateTemporaryPackage(outputFolder, &temporary, &error, &temporaryName))
    return Refuse(CannotCreate(packageName, outputFolder, error), packageName);
  std::FILE* stream = temporary.stream();
  // The writer gathers records in its batch and files are read straight into
  // it; a buffer in the stream as well would only copy every byte once more.
  std::setvbuf(stream, nullptr, _IONBF, 0);

  PackageWriter writer(stream, kPackageBatch);
  PackageSink sink(writer);
  std::vector<platform::FileIdentity> excluded;
  platform::FileIdentity identity;
  if (platform::IdentifyOpenFile(stream, &identity)) excluded.push_back(identity);
  BuildResult result = WalkBuild(plan, options, sink, excluded);
  // A failed write is named first: the walk stopped at it.
  if (!writer.Flush())
    return Refuse("Cannot write package " + packageName + ": " + writer.error(), packageName);
  if (result.outcome == BuildOutcome::kCancelled) {
    result.statusText = "Stopped: package " + packageName + " was not written";
    return result;
  }
  if (result.outcome == BuildOutcome::kFailed) return result;

  if (options.keepFilledPackage && result.filesPacked == 0 &&
      PackageHoldsFiles(outputFolder + packageName, plan.codePage)) {
    result.keptFilled = true;
    result.statusText = "Left package " + packageName + " as it was: the new one would hold no files";
    return result;
  }

  // A package that cannot be compared is simply replaced.
  bool same = false;
  result.unchanged =
      options.keepIdenticalPackage &&
      platform::SameFileContents(outputFolder + temporaryName, outputFolder + packageName, &same, &error) &&
      same;
  if (result.unchanged) {
    temporary.Discard();
  } else if (!temporary.Commit(packageName, &error)) {
    return Refuse("Cannot save package " + packageName + ": " + error, packageName);
  }
  // Where names ignore letter case, a package in place may keep the name it
  // had in other letters: the status names the file as it is.
  platform::FolderEntry written;
  std::string storedName;
  if (platform::LookUpEntry(outputFolder + packageName, &written, &storedName, &error))
    result.packageFileName = storedName;
  result.statusText = WrittenStatus(result);
  return result;
}

std::string WrittenStatus(const BuildResult& result) {
  return result.outcome == BuildOutcome::kComplete
             ? "Created package " + result.packageFileName
             : LeftOutStatus(result.leftOut.size(), result.packageFileName);
}

}  // namespace package
