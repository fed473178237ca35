#include "package/build_plan.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "package/display_text.h"
#include "package/entry_name.h"
#include "package/paths.h"
#include "package/source_path.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace package {

namespace {

bool HoldsWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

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
bool CodePageHolds(const std::string& path, PackageKind kind, const SourcePathParts& parts,
                   const platform::CodePage& codePage, std::string* refusal) {
  for (const ReachingName& reaching : NamesReachingPackage(kind, parts)) {
    std::string inCodePage;
    if (codePage.FromUtf8(*reaching.name, &inCodePage)) continue;
    *refusal = "Cannot build: the source path " + DisplayText(path) + " holds characters that code page " +
               std::to_string(codePage.number()) + " cannot hold, in " + reaching.what + " " +
               DisplayText(*reaching.name);
    return false;
  }
  return true;
}

// False, with the refusal, when a name that reaches a header line holds a
// byte 0x5C in the code page (the second byte of a double-byte character):
// the header follows the records' rule. A combo's item folder reaches its
// package's name alone, which is no line.
bool HeaderBytesHold(PackageKind kind, const SourcePathParts& parts, const platform::CodePage& codePage,
                     std::string* refusal) {
  for (const ReachingName& reaching : NamesReachingPackage(kind, parts)) {
    if (reaching.name != &parts.fileName && !ContentPathNamesItem(kind)) continue;
    std::string inCodePage;
    codePage.FromUtf8(*reaching.name, &inCodePage);
    const std::string fault = PackageBytesFault(inCodePage);
    if (fault.empty()) continue;
    *refusal = std::string("Cannot build: ") + reaching.what + " \"" + DisplayText(*reaching.name) +
               "\" holds " + fault + " in code page " + std::to_string(codePage.number());
    return false;
  }
  return true;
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
  *refusal =
      "Cannot build: the source path is longer than " + platform::PathLengthText(platform::kMaxPathLength);
  return false;
}

// An ignore file larger than this is no list of patterns.
constexpr uint64_t kMaxIgnoreFileSize = 1 << 20;

// Reads the item folder's ignore file, if there is one. Its name is found
// whatever its letter case, on every platform, so that one tree gives one
// package; two such names in one folder leave no way to tell which counts.
// False with the refusal when it cannot be read or holds a malformed line:
// a build then would pack what the author meant to keep out.
bool ReadIgnoreFile(const std::string& walkRoot, std::shared_ptr<const IgnoreRules>* rules,
                    std::string* refusal) {
  std::vector<std::string> names;
  // The item folder itself cannot be listed: the walk reports it.
  if (!platform::ListNames(walkRoot, &names)) return true;
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return !IsIgnoreFileName(name); }),
              names.end());
  if (names.empty()) return true;
  if (names.size() > 1) {
    std::sort(names.begin(), names.end());
    *refusal = "Cannot build: " + DisplayText(walkRoot) + " holds " + std::to_string(names.size()) +
               " ignore files, ";
    for (size_t i = 0; i < names.size(); ++i) {
      *refusal += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + DisplayText(names[i]);
    }
    *refusal += ": keep one";
    return false;
  }
  const std::string path = walkRoot + names[0];
  platform::FolderEntry entry;
  std::string storedName, error;
  // Gone since the listing: nothing is ignored, as if it came a moment later.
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

// A path that names a folder, or a link the system follows to one, selects
// that folder as its item: a file that defines an item, when the folder
// holds one in any letter case, as if that file were selected (the one of
// the kind its category folder decides first); else the folder with its
// separator, which selects no file. Any other path, and a drive's or the
// system's root, is returned as it is. `selected` follows what the path
// now names.
std::string FolderAsItem(const std::string& path, platform::Presence* selected) {
  std::string folder = path;
  while (folder.size() > 1 && platform::IsPathSeparator(folder.back())) folder.pop_back();
  if (folder.empty() || platform::IsPathSeparator(folder.back()) || folder.back() == ':') return path;
  platform::FolderEntry entry;
  std::string storedName, error;
  if (!platform::LookUpEntry(folder, &entry, &storedName, &error)) return path;
  if (entry.type != platform::EntryType::kFolder && entry.type != platform::EntryType::kFolderLink)
    return path;
  folder += platform::kPathSeparator;
  *selected = platform::Presence::kUnknown;
  const SourcePathParts parts = AnalyseSourcePath(folder, platform::kPathSeparator);
  std::vector<std::string> names;
  if (!platform::ListNames(folder, &names)) return folder;
  // Where names differ in letter case alone, one of them is taken every time.
  std::sort(names.begin(), names.end());
  for (const char* definingFile : DefiningFilesFor(parts.hasCategory() ? parts.categoryFolder : "")) {
    for (const std::string& name : names) {
      if (!base::EqualsIgnoringAsciiCase(name, definingFile)) continue;
      if (!platform::LookUpEntry(folder + name, &entry, &storedName, &error) ||
          entry.type != platform::EntryType::kFile)
        continue;
      *selected = platform::Presence::kThere;
      return folder + storedName;
    }
  }
  return folder;
}

// The checks of the path, in the order a build has always made them; the
// status of the first that refuses, or kReady with the plan's names filled.
PlanStatus PlanPath(BuildPlan* plan) {
  std::string& path = plan->sourcePath;
  std::string* refusal = &plan->refusal;
  // The path as the system opens it decides, not as it was typed: made
  // absolute (a relative path selects a file too), its dots and doubled
  // separators resolved, and the names that decide the package spelled as
  // the file system stores them, so that one folder makes one package.
  std::string resolved, error;
  if (!platform::ResolveDotComponents(path, &resolved, &error)) {
    *refusal = "Cannot build: cannot resolve " + DisplayText(path) + ": " + error;
    return PlanStatus::kTextRefused;
  }
  platform::Presence selected;
  path = platform::StoredSpelling(resolved, platform::kEveryComponent, &selected);
  path = FolderAsItem(path, &selected);
  if (!LengthHolds(path, refusal)) return PlanStatus::kTextRefused;
  const SourcePathParts parts = AnalyseSourcePath(path, platform::kPathSeparator);
  const PackageKind kind = DecidePackageKind(parts);
  // No control character belongs in a name the package carries.
  for (const ReachingName& reaching : NamesReachingPackage(kind, parts)) {
    const int control = FirstControlByte(*reaching.name);
    if (control < 0) continue;
    *refusal = "Cannot build: the source path " + DisplayText(path) + " holds the control character " +
               ByteText(static_cast<unsigned char>(control));
    return PlanStatus::kPathRefused;
  }
  // Every name the path gives the package must reach it unchanged.
  const platform::CodePage& codePage = plan->codePage;
  if (!CodePageHolds(path, kind, parts, codePage, refusal)) return PlanStatus::kTextRefused;
  if (kind == PackageKind::sound) {
    if (parts.fileName.empty()) {
      *refusal = "Cannot build: " + DisplayText(path.substr(0, path.size() - 1)) +
                 " is a folder: select the sound file";
      return PlanStatus::kPathRefused;
    }
    if (HoldsWildcard(parts.fileName)) {
      *refusal = "Cannot build: " + DisplayText(path) + " holds a wildcard (* or ?)";
      return PlanStatus::kPathRefused;
    }
  } else if (!parts.hasItemFolder()) {
    *refusal = "Cannot build: select a file inside the item folder";
    return PlanStatus::kPathRefused;
  }
  const std::string packageFileName = PackageFileNameFor(kind, parts);
  std::string packageNameBytes;
  codePage.FromUtf8(packageFileName, &packageNameBytes);
  // The content path is always shorter than the package name.
  if (packageNameBytes.size() > kMaxLineLength) {
    *refusal = std::string("Cannot build: ") +
               (kind == PackageKind::sound ? "the sound file's name" : "the item folder's name") +
               " is too long for a package name";
    return PlanStatus::kPathRefused;
  }
  if (!std::all_of(packageFileName.begin(), packageFileName.end(),
                   [](unsigned char c) { return IsPackageFileNameByte(c); })) {
    *refusal = "Cannot build: package name " + DisplayText(packageFileName) +
               " holds a character that file names cannot hold";
    return PlanStatus::kPathRefused;
  }
  if (!NamesFromPathAreReal(kind, parts, refusal)) return PlanStatus::kPathRefused;
  if (!HeaderBytesHold(kind, parts, codePage, refusal)) return PlanStatus::kPathRefused;
  const std::string folder = path.substr(0, path.size() - parts.fileName.size());
  if (PacksItemFolder(kind) && platform::PathLength(folder) > platform::kMaxRootLength) {
    *refusal = "Cannot build: the item folder's path is longer than " +
               platform::PathLengthText(platform::kMaxRootLength);
    return PlanStatus::kPathRefused;
  }
  // A mistyped name would go into the header. A folder that is not there
  // either is the walk's to name, as the item folder or the sound's.
  platform::Presence folderPresence = platform::Presence::kThere;
  if (selected == platform::Presence::kMissing)
    platform::StoredSpelling(folder.substr(0, folder.size() - 1), 1, &folderPresence);
  if (selected == platform::Presence::kMissing && folderPresence != platform::Presence::kMissing) {
    *refusal = "Cannot build: " + DisplayText(path) + " is not there";
    return PlanStatus::kPathRefused;
  }
  plan->kind = kind;
  plan->folder = folder;
  plan->fileName = parts.fileName;
  plan->packageFileName = packageFileName;
  codePage.FromUtf8(parts.fileName, &plan->header.fileName);
  codePage.FromUtf8(ContentPathFor(kind, parts), &plan->header.contentPath);
  return PlanStatus::kReady;
}

}  // namespace

BuildPlan PlanBuild(std::string_view sourcePath, const PlanOptions& options) {
  BuildPlan plan;
  if (sourcePath.empty()) return plan;
  std::string error;
  if (!plan.codePage.OpenOrDefault(options.codePage, &error)) {
    plan.status = PlanStatus::kTextRefused;
    plan.refusal = "Cannot build: " + error;
    return plan;
  }
  plan.sourcePath = WithPlatformSeparators(sourcePath);
  plan.status = PlanPath(&plan);
  if (plan.ready() && plan.packsFolder() && !ReadIgnoreFile(plan.folder, &plan.ignore, &plan.refusal))
    plan.status = PlanStatus::kIgnoreFileRefused;
  return plan;
}

std::string FolderBesideItem(const BuildPlan& plan) {
  if (!plan.pathPlanned()) return "";
  return plan.packsFolder() ? ParentFolder(plan.folder) : plan.folder;
}

bool SameItem(const BuildPlan& a, const BuildPlan& b) {
  if (!a.pathPlanned() || !b.pathPlanned()) return a.sourcePath == b.sourcePath;
  if (a.kind != b.kind) return false;
  return a.packsFolder() ? a.folder == b.folder : a.sourcePath == b.sourcePath;
}

}  // namespace package
