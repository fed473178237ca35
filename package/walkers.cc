#include "package/walkers.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "package/display_text.h"
#include "package/entry_name.h"
#include "package/name_case.h"
#include "package/package_order.h"
#include "package/staging_buffer.h"
#include "package/temporary_package.h"
#include "package/work_files.h"
#include "platform/file_names.h"

namespace package {

RecordOutcome PackageSink::WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                               platform::SourceFile& file, std::string* sourceError) {
  RecordOutcome outcome = RecordOutcome::kWritten;
  const PackageWriter::Copy copied =
      writer_.WriteCopiedRecord(folderLine, name, file.size(), [&](std::FILE* stream, std::string* error) {
        const platform::AppendFailure failure = file.AppendTo(stream, error);
        if (failure == platform::AppendFailure::kTarget) return PackageWriter::Copy::kWriteFailed;
        // Data of two versions would be a file that never was; fewer bytes
        // than announced from a file that changed is a change too.
        if (!file.Unchanged()) {
          *error = "changed while it was read";
          outcome = RecordOutcome::kSourceChanged;
        } else if (failure == platform::AppendFailure::kSource) {
          outcome = RecordOutcome::kSourceFailed;
        } else {
          return PackageWriter::Copy::kWhole;
        }
        *sourceError = *error;
        return PackageWriter::Copy::kDiscard;
      });
  switch (copied) {
    case PackageWriter::Copy::kWhole:
      return RecordOutcome::kWritten;
    case PackageWriter::Copy::kDiscard:
      return outcome;
    case PackageWriter::Copy::kWriteFailed:
      break;
  }
  return RecordOutcome::kWriteFailed;
}

namespace {

using platform::EntryType;
using platform::FolderEntry;

// For files below the direct copy's size when the sink has no batch.
// One per thread, kept for the thread's life so that a walk allocates
// nothing per file; a walk uses it only between the read and the write of
// one file, never across a nested call, so the recursion may share it.
StagingBuffer& WalkerBuffer() {
  thread_local StagingBuffer buffer(kDirectCopyMinimumSize);
  return buffer;
}

void LeaveOut(WalkContext& context, const std::string& path, const std::string& reason) {
  context.leftOut.push_back(DisplayText(path) + ": " + reason);
  if (context.reportOmissions) context.omissions.push_back({DisplayText(path), reason, false});
}

// Not packed, and a build says nothing of it; a dry run does.
void PassOver(WalkContext& context, const std::string& path, const char* reason) {
  if (context.reportOmissions) context.omissions.push_back({DisplayText(path), reason, true});
}

// `path` below the item folder with '/' between names, as ignore rules
// and work-file patterns read it.
std::string ItemRelativePath(const WalkContext& context, const std::string& path) {
  std::string relative = path.substr(std::min(context.itemRoot.size(), path.size()));
  for (char& c : relative) {
    if (c == platform::kPathSeparator) c = '/';
  }
  return relative;
}

bool IsFolderLike(const FolderEntry& entry) {
  return entry.type == EntryType::kFolder || entry.type == EntryType::kFolderLink;
}

// True when the ignore rules keep the entry out; a dry run also hears of
// a work file that they let through.
bool Ignored(WalkContext& context, const FolderEntry& entry, const std::string& path) {
  const bool folder = IsFolderLike(entry);
  auto shown = [&] { return DisplayText(folder ? path + platform::kPathSeparator : path); };
  if (context.ignore) {
    if (const IgnoreRule* rule = context.ignore->Ignoring(ItemRelativePath(context, path), folder)) {
      context.ignored.push_back({shown(), rule->text, rule->line});
      return true;
    }
  }
  // An empty file ships nothing either way.
  if (context.reportOmissions && !(entry.type == EntryType::kFile && entry.size == 0)) {
    if (const WorkFileLook* look = LooksLikeWorkFile(entry.name, folder))
      context.hints.push_back({shown(), look->pattern, look->what});
  }
  return false;
}

// The name's length in the package: a name of one byte is never packed.
size_t PackageNameLength(const FolderEntry& entry) {
  return entry.nameConverts ? entry.packageName.size() : entry.name.size();
}

// The package and the temporary packages of any build, met as files in the
// folder they are written into; by name, since a package another build is
// writing may take its name at any moment. A folder of such a name, or a
// file whose name only looks alike where the file system tells them apart,
// is content like any other.
bool IsOutputOfABuild(const WalkContext& context, const platform::FolderListing& listing,
                      const FolderEntry& entry) {
  return entry.type == EntryType::kFile && context.hasOutputFolder &&
         listing.identity() == context.outputFolder &&
         (platform::SameFileName(entry.name, context.packageFileName) || IsTemporaryPackageName(entry.name));
}

// Why the entry's name cannot stand in the package, or "" when it can.
std::string PackageNameFault(const WalkContext& context, const FolderEntry& entry) {
  if (!entry.nameConverts) {
    return "its name cannot be written in code page " + std::to_string(context.codePage.number());
  }
  std::string fault = NameFault(entry.name);
  if (!fault.empty()) return "its name " + fault;
  fault = PackageBytesFault(entry.packageName);
  if (!fault.empty())
    return "its name holds " + fault + " in code page " + std::to_string(context.codePage.number());
  if (entry.packageName.size() > kMaxLineLength) {
    return "its name is longer than " + std::to_string(kMaxLineLength) + " bytes";
  }
  return "";
}

void CountPacked(WalkContext& context, uint64_t size) {
  ++context.filesPacked;
  context.bytesPacked += size;
  if (context.filePacked) context.filePacked(size);
}

enum class CopyOutcome { kDone, kChanged };

// A small file is read whole before its record is committed, so that a
// record stays only with its whole content whatever the source does.
CopyOutcome CopySmallFile(WalkContext& context, platform::SourceFile& file, const std::string& relativeFolder,
                          std::string_view name, const std::string& path) {
  std::string error;
  uint64_t size = file.size();
  // Straight into the sink's batch where it has one: the record counts
  // only once committed.
  char* space = context.sink.ReserveRecord(relativeFolder, name, size);
  char* data = space ? space : WalkerBuffer().data();
  if (!data) {
    LeaveOut(context, path, "no memory to read it into");
    return CopyOutcome::kDone;
  }
  bool read = file.ReadAll(data, &error);
  // Cut short or grown by a writer is a change, worth another read.
  if (!file.Unchanged()) return CopyOutcome::kChanged;
  if (!read) {
    LeaveOut(context, path, error);
    return CopyOutcome::kDone;
  }
  if (space) {
    context.sink.CommitRecord();
  } else if (!context.sink.WriteRecord(relativeFolder, name, data, size)) {
    return CopyOutcome::kDone;  // the sink holds the error and the build fails
  }
  CountPacked(context, size);
  return CopyOutcome::kDone;
}

CopyOutcome CopyLargeFile(WalkContext& context, platform::SourceFile& file, const std::string& relativeFolder,
                          std::string_view name, const std::string& path) {
  std::string error;
  switch (context.sink.WriteRecordFromFile(relativeFolder, name, file, &error)) {
    case RecordOutcome::kWritten:
      CountPacked(context, file.size());
      break;
    case RecordOutcome::kSourceChanged:
      return CopyOutcome::kChanged;
    case RecordOutcome::kSourceFailed:
      LeaveOut(context, path, error);
      break;
    case RecordOutcome::kWriteFailed:
      break;  // the sink holds the error and the build fails
  }
  return CopyOutcome::kDone;
}

// How often a file is read before it is left out as never settled.
constexpr int kReadAttempts = 3;

// Waits `ms` milliseconds, looking at the stop request every few
// milliseconds; false when a stop was requested, at once or meanwhile.
bool WaitUnlessStopped(const WalkContext& context, unsigned ms) {
  constexpr unsigned kSliceMs = 10;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (context.cancelled()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(kSliceMs)));
  }
}

// True when the file just opened, whose open handle tells `identity`, is
// the package being written or replaced, reached by another name; it is
// then passed over.
bool IsExcluded(WalkContext& context, const std::string& path, const platform::FileIdentity& identity) {
  if (std::find(context.excluded.begin(), context.excluded.end(), identity) == context.excluded.end())
    return false;
  PassOver(context, path, "the package this build writes or replaces");
  return true;
}

// False when a file of `size` bytes is not to be packed; it is then passed
// over or left out.
bool SizeWorthPacking(WalkContext& context, const std::string& path, uint64_t size) {
  // Emptied since it was listed: an empty file is never packed.
  if (size == 0) {
    PassOver(context, path, "empty");
    return false;
  }
  if (size > kMaxFileSize) {
    LeaveOut(context, path, "larger than " + std::to_string(kMaxFileSize) + " bytes");
    return false;
  }
  return true;
}

// For a sink that takes no data: the record a build would write, learned
// without reading the file. A dry run checks the file as the build's open
// would (FolderListing::ProbeFile: where the platform's listing knows the
// file, for reading only); the size estimate opens nothing and takes the
// listing's size. Nothing is read, so there is no torn read to wait out
// either.
void ListFile(WalkContext& context, platform::FolderListing* listing, const FolderEntry& entry,
              const std::string& relativeFolder, std::string_view packageName, const std::string& path) {
  uint64_t size = entry.size;
  if (context.sink.fileCheck() == FileCheck::kOpen) {
    platform::FileProbe probe;
    std::string error;
    bool found = listing ? listing->ProbeFile(entry, path, &probe, &error)
                         : platform::ProbeByOpening(path, &probe, &error);
    if (!found) {
      LeaveOut(context, path, error);
      return;
    }
    if (IsExcluded(context, path, probe.identity)) return;
    size = probe.size;
  }
  if (!SizeWorthPacking(context, path, size)) return;
  if (context.sink.WriteRecord(relativeFolder, packageName, nullptr, size)) CountPacked(context, size);
}

// Packs one file whose name has passed every test. Its size comes from the
// open file, never from the listing. A file written to while it is read, or
// written so lately that a write still going on would not show, is read
// again once its time stamp can tell; one that never settles is left out.
void PackFile(WalkContext& context, platform::FolderListing* listing, const FolderEntry& entry,
              const std::string& relativeFolder, std::string_view packageName, const std::string& path) {
  if (context.sink.fileCheck() != FileCheck::kRead) {
    ListFile(context, listing, entry, relativeFolder, packageName, path);
    return;
  }
  unsigned settleMs = 0;
  const char* unsettled = "";
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    // A stopped build keeps nothing, so the file needs no further look.
    if (settleMs > 0 && !WaitUnlessStopped(context, settleMs)) return;
    platform::SourceFile file;
    std::string error;
    bool opened = listing ? listing->OpenFile(entry, path, &file, &error) : file.Open(path, &error);
    if (!opened) {
      LeaveOut(context, path, error);
      return;
    }
    if (IsExcluded(context, path, file.identity()) || !SizeWorthPacking(context, path, file.size())) return;
    // Written so lately that a write still going on would not show: read
    // once its time stamp can tell.
    settleMs = file.MillisecondsUntilSettled();
    if (settleMs > 0) {
      unsettled = "was being written while it was read";
      continue;
    }
    CopyOutcome outcome = file.size() >= kDirectCopyMinimumSize
                              ? CopyLargeFile(context, file, relativeFolder, packageName, path)
                              : CopySmallFile(context, file, relativeFolder, packageName, path);
    if (outcome == CopyOutcome::kDone) return;
    settleMs = file.TimestampGranularityMs();
    unsettled = "changed while it was read";
  }
  LeaveOut(context, path, std::string(unsettled) + " (" + std::to_string(kReadAttempts) + " tries)");
}

// The first name of each letter-case-folded form that reached the package
// from one folder: on Windows two names that fold alike are one file, so
// only the first in package order that is packed is kept. A name that
// packed nothing (a file left out, a folder that packs no file) twins with
// nothing. A folder that is left out as a twin takes its contents with it.
class CaseTwins {
 public:
  // The path of the packed entry `name` is a twin of, or nullptr.
  const std::string* PackedTwin(std::string_view name) const {
    auto it = packed_.find(FoldNameCase(name));
    return it == packed_.end() ? nullptr : &it->second;
  }
  // `name` reached the package, under `path`.
  void Packed(std::string_view name, const std::string& path) {
    packed_.try_emplace(FoldNameCase(name), path);
  }

 private:
  std::unordered_map<std::string, std::string> packed_;
};

void EnterFolder(WalkContext& context, platform::FolderListing& listing, const FolderEntry& entry,
                 const std::string& path, const std::string& relativeFolder) {
  std::string subRoot = path + platform::kPathSeparator;
  std::string subFolder = SubFolderLine(relativeFolder, entry.packageName);
  if (platform::PathLength(subRoot) > platform::kMaxRootLength) {
    LeaveOut(context, subRoot, "path longer than " + platform::PathLengthText(platform::kMaxRootLength));
  } else if (subFolder.size() > kMaxLineLength) {
    LeaveOut(context, subRoot, "folder line longer than " + std::to_string(kMaxLineLength) + " bytes");
  } else {
    listing.ReleaseFolder();
    WriteFolderRecords(subRoot, context, subFolder);
  }
}

// The rules of the walk that the name and the listing alone decide, in the
// order the walk asks them. Each is one predicate, so that the build, the
// dry run and the size estimate, which all walk through here, cannot part.

// A name of one byte is never packed.
bool HasOneByteName(const FolderEntry& entry) { return PackageNameLength(entry) <= 1; }

// The item folder's own ignore file; one below it is content.
bool IsItemIgnoreFile(const FolderEntry& entry, const std::string& relativeFolder) {
  return relativeFolder.empty() && entry.type == EntryType::kFile && IsIgnoreFileName(entry.name);
}

// A package of this very item left in the item's tree, as a build run from
// inside the item folder leaves it: packing it would put each build's
// package inside the next.
bool IsEarlierPackageOfItem(const WalkContext& context, const FolderEntry& entry) {
  return !context.itemRoot.empty() && entry.type == EntryType::kFile &&
         platform::SameFileName(entry.name, context.packageFileName);
}

// Only a folder or a file with content can reach the package, and so be
// the first of its letter case.
bool MayReachPackage(const FolderEntry& entry) {
  return entry.type == EntryType::kFolder || (entry.type == EntryType::kFile && entry.size > 0);
}

// Why a build passes over the entry without a word, or nullptr.
const char* PassOverReason(const WalkContext& context, const platform::FolderListing& listing,
                           const FolderEntry& entry, const std::string& relativeFolder) {
  if (HasOneByteName(entry)) return "a name of one byte is never packed";
  if (IsOutputOfABuild(context, listing, entry)) {
    return platform::SameFileName(entry.name, context.packageFileName) ? "the package this build writes"
                                                                       : "a temporary package of a build";
  }
  if (IsItemIgnoreFile(entry, relativeFolder)) return "the ignore file is never packed";
  return nullptr;
}

// Packs, enters or leaves out one entry that no rule of the name passed
// over.
void WalkEntry(WalkContext& context, platform::FolderListing& listing, const FolderEntry& entry,
               const std::string& path, const std::string& relativeFolder) {
  std::string fault;
  switch (entry.type) {
    case EntryType::kUnknown:
      LeaveOut(context, path, std::string(entry.problem));
      break;
    case EntryType::kOther:
      LeaveOut(context, path, "not a regular file (a device, FIFO or socket)");
      break;
    case EntryType::kFolderLink:
      // It could lead outside the item or back into it.
      LeaveOut(context, path, "a link to a folder is not followed");
      break;
    case EntryType::kFolder:
      fault = PackageNameFault(context, entry);
      if (!fault.empty()) {
        LeaveOut(context, path, fault);
      } else {
        EnterFolder(context, listing, entry, path, relativeFolder);
      }
      break;
    case EntryType::kFile:
      if (entry.size == 0) {  // empty files leave no trace
        PassOver(context, path, "empty");
        break;
      }
      fault = PackageNameFault(context, entry);
      if (!fault.empty()) {
        LeaveOut(context, path, fault);
      } else if (platform::PathLength(path) > platform::kMaxPathLength) {
        LeaveOut(context, path, "path longer than " + platform::PathLengthText(platform::kMaxPathLength));
      } else {
        PackFile(context, &listing, entry, relativeFolder, entry.packageName, path);
      }
      break;
  }
}

}  // namespace

void WriteFolderRecords(const std::string& root, WalkContext& context, const std::string& relativeFolder) {
  platform::FolderListing listing;
  std::string error;
  if (!listing.Open(root, context.codePage, &error)) {
    if (relativeFolder.empty()) {
      context.rootProblem = "cannot be read: " + error;
    } else {
      LeaveOut(context, root, "cannot list the folder: " + error);
    }
    return;
  }
  std::vector<FolderEntry>& entries = listing.entries();
  SortInPackageOrder(&entries);
  std::string path;
  CaseTwins twins;
  for (const FolderEntry& entry : entries) {
    if (!context.sink.ok() || context.cancelled()) break;
    path.assign(root).append(entry.name);
    // One-byte names are never packed, and a build's own output and the
    // ignore file are not content; all pass without a word.
    if (const char* reason = PassOverReason(context, listing, entry, relativeFolder)) {
      PassOver(context, path, reason);
      continue;
    }
    if (Ignored(context, entry, path)) continue;
    if (IsEarlierPackageOfItem(context, entry)) {
      LeaveOut(context, path, "an earlier package of this item");
      continue;
    }
    if (MayReachPackage(entry)) {
      if (const std::string* earlier = twins.PackedTwin(entry.name)) {
        LeaveOut(context, path, "differs only in letter case from " + DisplayText(*earlier));
        continue;
      }
    }
    const size_t packedBefore = context.filesPacked;
    WalkEntry(context, listing, entry, path, relativeFolder);
    if (context.filesPacked > packedBefore) twins.Packed(entry.name, path);
  }
  if (listing.failed()) LeaveOut(context, root, "the folder listing ended early");
}

void WriteMatchRecords(const std::string& selectedFilePath, WalkContext& context,
                       const std::string& relativeFolder) {
  FolderEntry entry;
  std::string storedName, error, packageName;
  if (!platform::LookUpEntry(selectedFilePath, &entry, &storedName, &error)) {
    context.rootProblem = "cannot be read: " + error;
    return;
  }
  entry.nameConverts = context.codePage.FromUtf8(entry.name, &packageName);
  entry.packageName = packageName;
  std::string fault = PackageNameFault(context, entry);
  if (entry.type == EntryType::kFolder) {
    context.rootProblem = "is a folder, not a file";
  } else if (entry.type == EntryType::kFolderLink) {
    context.rootProblem = "is a link to a folder, not a file";
  } else if (entry.type == EntryType::kUnknown) {
    context.rootProblem = "cannot be read: " + std::string(entry.problem);
  } else if (entry.type != EntryType::kFile) {
    context.rootProblem = "is not a regular file (a device, FIFO or socket)";
  } else if (entry.size == 0) {
    context.rootProblem = "is empty";
  } else if (HasOneByteName(entry)) {
    context.rootProblem = "has a name of one character, which is never packed";
  } else if (!fault.empty()) {
    context.rootProblem = "cannot be packed: " + fault;
  } else {
    PackFile(context, nullptr, entry, relativeFolder, packageName, selectedFilePath);
  }
}

}  // namespace package
