#include "package/build_package.h"

#include <algorithm>
#include <vector>

#include "package/entry_name.h"
#include "package/package_format.h"
#include "package/package_kind.h"
#include "package/package_reader.h"
#include "package/source_path.h"
#include "package/temporary_package.h"
#include "package/walkers.h"
#include "platform/code_page.h"
#include "platform/file_compare.h"
#include "platform/file_names.h"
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

// A package file name must be a plain name in the output folder on every
// platform the package may travel to; DEL, which a Windows name may hold,
// is refused there too as the control character it is.
bool HoldsCharacterNotAllowedInFileName(const std::string& name) {
  return std::any_of(name.begin(), name.end(),
                     [](unsigned char c) { return IsForbiddenNameByte(c) || c == 0x7F; });
}

bool HoldsWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string LeftOutStatus(size_t count, const std::string& packageFileName) {
  return "Left out " + std::to_string(count) + (count == 1 ? " item" : " items") + " from package " +
         packageFileName;
}

// The path with every separator the platform takes written as its own, so
// that the analysis sees one kind.
std::string WithPlatformSeparators(std::string_view sourcePath) {
  std::string path(sourcePath);
  for (char& c : path) {
    if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
  }
  return path;
}

// The names of the path that reach the package: the selected file's name
// (header line 2) and, for the kinds that pack it, the item folder's (header
// line 3 and the package's name). Folders above them never reach it and may
// hold anything their file system holds.
struct ReachingName {
  const char* what;
  const std::string* name;
};

std::vector<ReachingName> NamesReachingPackage(PackageKind kind, const SourcePathParts& parts) {
  std::vector<ReachingName> names{{"the selected file's name", &parts.fileName}};
  if (PacksItemFolder(kind)) names.push_back({"the item folder's name", &parts.itemFolder});
  return names;
}

// False, with the refusal, when a name that reaches the package does not
// convert to the code page exactly. `path` is shown whole.
bool CodePageHolds(const std::string& path, const platform::CodePage& codePage, std::string* refusal) {
  SourcePathParts parts = AnalyseSourcePath(path, platform::kPathSeparator);
  for (const ReachingName& reaching : NamesReachingPackage(DecidePackageKind(parts), parts)) {
    std::string inCodePage;
    if (codePage.FromUtf8(*reaching.name, &inCodePage)) continue;
    *refusal = "Cannot build: the source path " + DisplayText(path) + " holds characters that code page " +
               std::to_string(codePage.number()) + " cannot hold, in " + reaching.what + " " +
               DisplayText(*reaching.name);
    return false;
  }
  return true;
}

// A "." or ".." component: the text alone does not say which folder is the
// item until the platform has resolved it.
bool HoldsDotComponent(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != platform::kPathSeparator) continue;
    std::string_view part = path.substr(start, i - start);
    if (part == "." || part == "..") return true;
    start = i + 1;
  }
  return false;
}

// False, with the refusal, when a name the header or the package name takes
// from the path is no real file or folder name ("..", a trailing dot, a
// device name): the game would place the content under it.
bool NamesFromPathAreReal(PackageKind kind, const SourcePathParts& parts, std::string* refusal) {
  for (const ReachingName& reaching : NamesReachingPackage(kind, parts)) {
    // A path that ends in its separator selects no file: the line stays empty.
    if (reaching.name->empty() && reaching.name == &parts.fileName) continue;
    std::string fault = NameFault(*reaching.name);
    if (fault.empty()) continue;
    *refusal = std::string("Cannot build: ") + reaching.what + " \"" + DisplayText(*reaching.name) +
               "\" cannot stand in a package: it " + fault;
    return false;
  }
  return true;
}

// False, with the refusal, when `path` (with the platform's separators) is
// longer than a build takes: a shorter piece of it would name another file.
bool LengthHolds(const std::string& path, std::string* refusal) {
  if (platform::PathLength(path) <= platform::kMaxPathLength) return true;
  *refusal = "Cannot build: the source path is longer than " + std::to_string(platform::kMaxPathLength) +
             " characters";
  return false;
}

struct PackagePlan {
  PackageKind kind;
  std::string sourcePath;  // with the platform's separators
  SourcePathParts parts;
  std::string packageFileName;
  PackageHeader header;  // in the code page
  std::string walkRoot;  // for the folder kinds
  // The item folder's ignore file, for the folder kinds that have one.
  std::shared_ptr<const IgnoreRules> ignore;
};

// An ignore file larger than this is no list of patterns.
constexpr uint64_t kMaxIgnoreFileSize = 1 << 20;

// Reads the item folder's ignore file, if there is one. False with the
// refusal when it cannot be read or holds a malformed line: a build then
// would pack what the author meant to keep out.
bool ReadIgnoreFile(const std::string& walkRoot, std::shared_ptr<const IgnoreRules>* rules,
                    std::string* refusal) {
  const std::string path = walkRoot + kIgnoreFileName;
  platform::FolderEntry entry;
  std::string storedName, error;
  // Not there (or the item folder itself cannot be read, which the walk
  // reports): nothing is ignored.
  if (!platform::LookUpEntry(path, &entry, &storedName, &error)) return true;
  std::string text;
  platform::SourceFile file;
  if (entry.type != platform::EntryType::kFile) {
    error = "it is not a file";
  } else if (file.Open(path, &error)) {
    if (file.size() > kMaxIgnoreFileSize) {
      error = "larger than " + std::to_string(kMaxIgnoreFileSize) + " bytes";
    } else {
      text.resize(file.size());
      if (file.ReadAll(&text[0], &error)) error.clear();
    }
  }
  if (!error.empty()) {
    *refusal = "Cannot build: the ignore file " + DisplayText(path) + " cannot be read: " + error;
    return false;
  }
  auto parsed = std::make_shared<IgnoreRules>();
  if (!IgnoreRules::Parse(text, DisplayText(path), parsed.get(), &error)) {
    *refusal = "Cannot build: " + error;
    return false;
  }
  if (!parsed->empty()) *rules = std::move(parsed);
  return true;
}

// Everything a build decides before it touches a file; a refusal status
// when the path cannot make a package.
bool PlanPackage(std::string_view sourcePath, const platform::CodePage& codePage, PackagePlan* plan,
                 std::string* refusal) {
  plan->sourcePath = WithPlatformSeparators(sourcePath);
  if (HoldsDotComponent(plan->sourcePath)) {
    std::string resolved, error;
    if (!platform::ResolveDotComponents(plan->sourcePath, &resolved, &error)) {
      *refusal =
          "Cannot build: cannot resolve \".\" and \"..\" in " + DisplayText(plan->sourcePath) + ": " + error;
      return false;
    }
    plan->sourcePath = std::move(resolved);
  }
  const std::string& path = plan->sourcePath;
  if (!LengthHolds(path, refusal)) return false;
  plan->parts = AnalyseSourcePath(path, platform::kPathSeparator);
  plan->kind = DecidePackageKind(plan->parts);
  const SourcePathParts& parts = plan->parts;
  // A line feed would end a header line early and let the rest of the name
  // pose as records; no control character belongs in a name the package
  // carries.
  for (const ReachingName& reaching : NamesReachingPackage(plan->kind, parts)) {
    for (char c : *reaching.name) {
      if (static_cast<unsigned char>(c) >= 0x20) continue;
      *refusal = "Cannot build: the source path " + DisplayText(path) + " holds the control character " +
                 ByteText(static_cast<unsigned char>(c));
      return false;
    }
  }
  // Every name the path gives the package must reach it unchanged.
  if (!CodePageHolds(path, codePage, refusal)) return false;
  if (plan->kind == PackageKind::sound) {
    if (HoldsWildcard(parts.fileName)) {
      *refusal = "Cannot build: " + DisplayText(path) + " holds a wildcard (* or ?)";
      return false;
    }
  } else if (!parts.hasItemFolder()) {
    *refusal = "Cannot build: select a file inside the item folder";
    return false;
  }
  plan->packageFileName = PackageFileNameFor(plan->kind, parts);
  std::string packageNameBytes;
  codePage.FromUtf8(plan->packageFileName, &packageNameBytes);
  // The content path is always shorter than the package name.
  if (packageNameBytes.size() > kMaxLineLength) {
    *refusal = std::string("Cannot build: ") +
               (plan->kind == PackageKind::sound ? "the sound file's name" : "the item folder's name") +
               " is too long for a package name";
    return false;
  }
  if (HoldsCharacterNotAllowedInFileName(plan->packageFileName)) {
    *refusal = "Cannot build: package name " + DisplayText(plan->packageFileName) +
               " holds a character that file names cannot hold";
    return false;
  }
  if (!NamesFromPathAreReal(plan->kind, parts, refusal)) return false;
  codePage.FromUtf8(parts.fileName, &plan->header.fileName);
  codePage.FromUtf8(ContentPathFor(plan->kind, parts), &plan->header.contentPath);
  if (PacksItemFolder(plan->kind)) {
    plan->walkRoot = path.substr(0, path.size() - parts.fileName.size());
    if (platform::PathLength(plan->walkRoot) > platform::kMaxRootLength) {
      *refusal = "Cannot build: the item folder's path is longer than " +
                 std::to_string(platform::kMaxRootLength) + " characters";
      return false;
    }
  }
  return true;
}

// The code page the options ask for, or the platform's default; a refusal
// status when the platform does not have it.
bool OpenCodePage(const BuildOptions& options, platform::CodePage* codePage, std::string* refusal) {
  std::string error;
  if (codePage->OpenOrDefault(options.codePage, &error)) return true;
  *refusal = "Cannot build: " + error;
  return false;
}

// Opens the code page and plans the package; false with the refusal a
// build gives.
bool Prepare(std::string_view sourcePath, const BuildOptions& options, platform::CodePage* codePage,
             PackagePlan* plan, BuildResult* refused) {
  std::string refusal;
  if (!OpenCodePage(options, codePage, &refusal) || !PlanPackage(sourcePath, *codePage, plan, &refusal) ||
      (PacksItemFolder(plan->kind) && !ReadIgnoreFile(plan->walkRoot, &plan->ignore, &refusal))) {
    *refused = Refuse(refusal);
    return false;
  }
  return true;
}

// Why nothing of the walk makes a package, or "" when it does.
std::string WalkRefusal(const PackagePlan& plan, const WalkContext& context) {
  if (PacksItemFolder(plan.kind)) {
    if (context.rootProblem.empty()) return "";
    return "Cannot build: the item folder " + DisplayText(plan.walkRoot) + " " + context.rootProblem;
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
void WalkPlan(const PackagePlan& plan, const BuildOptions& options, WalkContext& context) {
  const std::string& outputFolder = options.outputFolder;
  context.packageFileName = plan.packageFileName;
  context.cancel = options.cancel;
  context.filePacked = options.filePacked;
  context.reportOmissions = options.reportOmissions;
  context.ignore = plan.ignore.get();
  context.itemRoot = plan.walkRoot;
  context.hasOutputFolder =
      platform::IdentifyFile(outputFolder.empty() ? "." : outputFolder, &context.outputFolder);
  platform::FileIdentity identity;
  if (platform::IdentifyFile(outputFolder + plan.packageFileName, &identity))
    context.excluded.push_back(identity);
  if (!context.sink.WriteHeader(plan.header)) return;
  if (PacksItemFolder(plan.kind)) {
    WriteFolderRecords(plan.walkRoot, context, std::string());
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
BuildResult WalkedResult(const PackagePlan& plan, WalkContext& context) {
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

bool PlanBuildInputs(std::string_view sourcePath, const BuildOptions& options, BuildInputs* inputs,
                     std::string* refusal) {
  platform::CodePage codePage;
  if (!OpenCodePage(options, &codePage, refusal)) return false;
  PackagePlan plan;
  if (sourcePath.empty() || !PlanPackage(sourcePath, codePage, &plan, refusal)) return false;
  inputs->kind = plan.kind;
  inputs->packsFolder = PacksItemFolder(plan.kind);
  inputs->fileName = plan.parts.fileName;
  inputs->folder = plan.sourcePath.substr(0, plan.sourcePath.size() - plan.parts.fileName.size());
  inputs->packageFileName = plan.packageFileName;
  return true;
}

bool SourcePathFits(std::string_view sourcePath, const BuildOptions& options, std::string* refusal) {
  platform::CodePage codePage;
  if (!OpenCodePage(options, &codePage, refusal)) return false;
  const std::string path = WithPlatformSeparators(sourcePath);
  return LengthHolds(path, refusal) && CodePageHolds(path, codePage, refusal);
}

BuildSize EstimateBuildSize(std::string_view sourcePath, const BuildOptions& options) {
  platform::CodePage codePage;
  PackagePlan plan;
  BuildResult refused;
  BuildSize size;
  if (sourcePath.empty() || !Prepare(sourcePath, options, &codePage, &plan, &refused)) return size;
  if (PacksItemFolder(plan.kind)) {
    CountFolderRecords(plan.walkRoot, codePage, &size.files, &size.bytes, plan.ignore.get(),
                       plan.walkRoot.size());
  } else {
    platform::FolderEntry entry;
    std::string storedName, error;
    if (platform::LookUpEntry(plan.sourcePath, &entry, &storedName, &error) &&
        entry.type == platform::EntryType::kFile) {
      size.files = 1;
      size.bytes = entry.size;
    }
  }
  return size;
}

BuildResult WalkBuild(std::string_view sourcePath, const BuildOptions& options, RecordSink& sink,
                      const std::vector<platform::FileIdentity>& excluded) {
  if (sourcePath.empty()) return BuildResult();
  platform::CodePage codePage;
  PackagePlan plan;
  BuildResult refused;
  if (!Prepare(sourcePath, options, &codePage, &plan, &refused)) return refused;
  WalkContext context(sink, codePage);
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

BuildResult BuildPackage(std::string_view sourcePath, const BuildOptions& options) {
  if (sourcePath.empty()) return BuildResult();
  // A size limit on files must fail a write, not end the process with the
  // temporary file left behind.
  platform::IgnoreFileSizeSignal();

  platform::CodePage codePage;
  PackagePlan plan;
  BuildResult refused;
  if (!Prepare(sourcePath, options, &codePage, &plan, &refused)) return refused;
  const std::string& packageName = plan.packageFileName;
  const std::string& outputFolder = options.outputFolder;

  std::string error;
  RemoveAbandonedPackages(outputFolder);
  platform::TemporaryFile temporary;
  std::string temporaryName;
  if (!CreateTemporaryPackage(outputFolder, &temporary, &error, &temporaryName)) {
    // A folder of -o that is not there must be named: the error alone
    // ("No such file or directory") reads as if the item were missing.
    const std::string where = outputFolder.empty() ? "" : " in " + DisplayText(outputFolder);
    return Refuse("Cannot create package " + packageName + where + ": " + error, packageName);
  }
  std::FILE* stream = temporary.stream();
  // The writer gathers records in its batch and files are read straight into
  // it; a buffer in the stream as well would only copy every byte once more.
  std::setvbuf(stream, nullptr, _IONBF, 0);

  PackageWriter writer(stream, kPackageBatch);
  PackageSink sink(writer);
  WalkContext context(sink, codePage);
  platform::FileIdentity identity;
  if (platform::IdentifyOpenFile(stream, &identity)) context.excluded.push_back(identity);
  WalkPlan(plan, options, context);
  if (!writer.Flush())
    return Refuse("Cannot write package " + packageName + ": " + writer.error(), packageName);
  // Checked once more after the walk: a request that came during the last
  // file must not let a package through.
  if (context.cancelled()) {
    BuildResult cancelled = Refuse("Stopped: package " + packageName + " was not written", packageName);
    cancelled.outcome = BuildOutcome::kCancelled;
    return cancelled;
  }
  std::string walkRefusal = WalkRefusal(plan, context);
  if (!walkRefusal.empty()) return Refuse(walkRefusal, packageName);

  if (options.keepFilledPackage && context.filesPacked == 0 &&
      PackageHoldsFiles(outputFolder + packageName, codePage)) {
    BuildResult kept = WalkedResult(plan, context);
    kept.keptFilled = true;
    kept.statusText = "Left package " + packageName + " as it was: the new one would hold no files";
    return kept;
  }

  // A package that cannot be compared is simply replaced.
  bool same = false;
  bool unchanged =
      options.keepIdenticalPackage &&
      platform::SameFileContents(outputFolder + temporaryName, outputFolder + packageName, &same, &error) &&
      same;
  if (unchanged) {
    temporary.Discard();
  } else if (!temporary.Commit(packageName, &error)) {
    return Refuse("Cannot save package " + packageName + ": " + error, packageName);
  }

  BuildResult result = WalkedResult(plan, context);
  result.unchanged = unchanged;
  result.statusText = WrittenStatus(result);
  return result;
}

std::string WrittenStatus(const BuildResult& result) {
  return result.outcome == BuildOutcome::kComplete
             ? "Created package " + result.packageFileName
             : LeftOutStatus(result.leftOut.size(), result.packageFileName);
}

}  // namespace package
