#include "package/build_package.h"

#include <cstdio>

#include "package/package_format.h"
#include "package/package_kind.h"
#include "package/source_path.h"
#include "package/walkers.h"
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

// A package file name must be a plain name in the working directory on every
// platform the package may travel to.
bool HoldsCharacterNotAllowedInFileName(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?':
      case '"': case '<': case '>': case '|':
        return true;
    }
  }
  return false;
}

bool HoldsWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string LeftOutStatus(size_t count, const std::string& packageFileName) {
  return "Left out " + std::to_string(count) + (count == 1 ? " item" : " items") +
         " from package " + packageFileName;
}

// Opens a new temporary file beside the package; its name never collides
// with a package name, which always begins with a kind.
std::FILE* CreateTemporaryPackage(std::string* tempName, std::string* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tempName = "quorvel-" + std::to_string(platform::CurrentProcessId()) + "-" +
                std::to_string(attempt) + ".tmp";
    platform::FileIdentity unused;
    if (platform::IdentifyFile(*tempName, &unused)) continue;
    std::FILE* stream = platform::CreateNewFile(*tempName, error);
    // Unless another process took the name meanwhile, another name would
    // fail the same way.
    if (stream || !platform::IdentifyFile(*tempName, &unused)) return stream;
  }
  *error = "no free temporary file name";
  return nullptr;
}

struct PackagePlan {
  PackageKind kind;
  SourcePathParts parts;
  std::string packageFileName;
  std::string contentPath;
  std::string walkRoot;  // for the folder kinds
};

// Everything a build decides before it touches a file; a refusal status
// when the path cannot make a package.
bool PlanPackage(std::string_view sourcePath, PackagePlan* plan, std::string* refusal) {
  if (sourcePath.size() > platform::kMaxPathLength) {
    *refusal = "Cannot build: the source path is longer than " +
               std::to_string(platform::kMaxPathLength) + " characters";
    return false;
  }
  plan->parts = AnalyseSourcePath(sourcePath, platform::kPathSeparator);
  plan->kind = DecidePackageKind(plan->parts);
  const SourcePathParts& parts = plan->parts;
  if (plan->kind == PackageKind::sound) {
    if (HoldsWildcard(sourcePath)) {
      *refusal = "Cannot build: " + std::string(sourcePath) + " holds a wildcard (* or ?)";
      return false;
    }
  } else if (!parts.hasItemFolder()) {
    *refusal = "Cannot build: select a file inside the item folder";
    return false;
  }
  plan->packageFileName = PackageFileNameFor(plan->kind, parts);
  plan->contentPath = ContentPathFor(plan->kind, parts);
  const char* whose = plan->kind == PackageKind::sound ? "the sound file's name" : "the item folder's name";
  if (plan->packageFileName.size() > kMaxLineLength) {
    *refusal = std::string("Cannot build: ") + whose + " is too long for a package name";
    return false;
  }
  if (plan->contentPath.size() > kMaxLineLength) {
    *refusal = std::string("Cannot build: ") + whose + " is too long for a content path";
    return false;
  }
  if (HoldsCharacterNotAllowedInFileName(plan->packageFileName)) {
    *refusal = "Cannot build: package name " + plan->packageFileName +
               " holds a character that file names cannot hold";
    return false;
  }
  if (PacksItemFolder(plan->kind)) {
    plan->walkRoot = std::string(sourcePath.substr(0, sourcePath.size() - parts.fileName.size()));
    if (plan->walkRoot.size() > platform::kMaxRootLength) {
      *refusal = "Cannot build: the item folder's path is longer than " +
                 std::to_string(platform::kMaxRootLength) + " characters";
      return false;
    }
  }
  return true;
}

}  // namespace

BuildResult BuildPackage(std::string_view sourcePath) {
  if (sourcePath.empty()) return BuildResult();

  PackagePlan plan;
  std::string refusal;
  if (!PlanPackage(sourcePath, &plan, &refusal)) return Refuse(refusal);
  const std::string& packageName = plan.packageFileName;

  std::string tempName, error;
  std::FILE* stream = CreateTemporaryPackage(&tempName, &error);
  if (!stream) return Refuse("Cannot create package " + packageName + ": " + error, packageName);
  // The writer gathers records in its batch and files are read straight into
  // it; a buffer in the stream as well would only copy every byte once more.
  std::setvbuf(stream, nullptr, _IONBF, 0);

  PackageWriter writer(stream, kPackageBatch);
  WalkContext context(writer);
  // Neither the package being written nor the one it replaces is packed,
  // even when the working directory is the folder being walked.
  ExcludedFile excluded{tempName, {}};
  if (platform::IdentifyOpenFile(stream, &excluded.identity)) context.excluded.push_back(excluded);
  excluded.name = packageName;
  if (platform::IdentifyFile(packageName, &excluded.identity)) context.excluded.push_back(excluded);

  if (writer.WriteHeader({plan.parts.fileName, plan.contentPath})) {
    if (PacksItemFolder(plan.kind)) {
      WriteFolderRecords(plan.walkRoot, context, std::string());
    } else {
      WriteMatchRecords(std::string(sourcePath), context, std::string());
    }
  }
  bool written = writer.Flush();
  if (!written) error = writer.error();
  if (std::fclose(stream) != 0 && written) {
    written = false;
    error = platform::LastErrorText();
  }
  if (!written) {
    platform::RemoveFile(tempName);
    return Refuse("Cannot write package " + packageName + ": " + error, packageName);
  }
  if (!platform::ReplaceFileWith(packageName, tempName, &error)) {
    platform::RemoveFile(tempName);
    return Refuse("Cannot save package " + packageName + ": " + error, packageName);
  }

  BuildResult result;
  result.packageFileName = packageName;
  result.filesPacked = context.filesPacked;
  result.leftOut = std::move(context.leftOut);
  if (result.leftOut.empty()) {
    result.outcome = BuildOutcome::kComplete;
    result.statusText = "Created package " + packageName;
  } else {
    result.outcome = BuildOutcome::kIncomplete;
    result.statusText = LeftOutStatus(result.leftOut.size(), packageName);
  }
  return result;
}

}  // namespace package
