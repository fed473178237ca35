#include "package/walkers.h"

#include <algorithm>

#include "package/entry_name.h"
#include "package/staging_buffer.h"
#include "package/temporary_package.h"
#include "platform/file_names.h"

namespace package {

namespace {

using platform::EntryType;
using platform::FolderEntry;

// For files below the direct copy's size when the writer has no batch.
// One per thread, kept for the thread's life so that a walk allocates
// nothing per file; a walk uses it only between the read and the write of
// one file, never across a nested call, so the recursion may share it.
StagingBuffer& WalkerBuffer() {
  thread_local StagingBuffer buffer(kDirectCopyMinimumSize);
  return buffer;
}

void LeaveOut(WalkContext& context, const std::string& path, const std::string& reason) {
  context.leftOut.push_back(DisplayText(path) + ": " + reason);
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
  // Straight into the writer's batch where it has one: the record counts
  // only once committed.
  char* space = context.writer.ReserveRecord(relativeFolder, name, size);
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
    context.writer.CommitRecord();
  } else if (!context.writer.WriteRecord(relativeFolder, name, data, size)) {
    return CopyOutcome::kDone;  // the writer holds the error and the build fails
  }
  CountPacked(context, size);
  return CopyOutcome::kDone;
}

CopyOutcome CopyLargeFile(WalkContext& context, platform::SourceFile& file, const std::string& relativeFolder,
                          std::string_view name, const std::string& path) {
  std::string error;
  switch (context.writer.WriteRecordFromFile(relativeFolder, name, file, &error)) {
    case RecordOutcome::kWritten:
      CountPacked(context, file.size());
      break;
    case RecordOutcome::kSourceChanged:
      return CopyOutcome::kChanged;
    case RecordOutcome::kSourceFailed:
      LeaveOut(context, path, error);
      break;
    case RecordOutcome::kWriteFailed:
      break;  // the writer holds the error and the build fails
  }
  return CopyOutcome::kDone;
}

// Packs one file whose name has passed every test. Its size comes from the
// open file, never from the listing; a file written to while it is read is
// read once more, and left out if that happens again.
void PackFile(WalkContext& context, platform::FolderListing* listing, const FolderEntry& entry,
              const std::string& relativeFolder, std::string_view packageName, const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    platform::SourceFile file;
    std::string error;
    bool opened = listing ? listing->OpenFile(entry, path, &file, &error) : file.Open(path, &error);
    if (!opened) {
      LeaveOut(context, path, error);
      return;
    }
    // The package itself, reached by another name.
    if (std::find(context.excluded.begin(), context.excluded.end(), file.identity()) !=
        context.excluded.end())
      return;
    // Emptied since it was listed: an empty file is never packed.
    if (file.size() == 0) return;
    if (file.size() > kMaxFileSize) {
      LeaveOut(context, path, "larger than " + std::to_string(kMaxFileSize) + " bytes");
      return;
    }
    CopyOutcome outcome = file.size() >= kDirectCopyMinimumSize
                              ? CopyLargeFile(context, file, relativeFolder, packageName, path)
                              : CopySmallFile(context, file, relativeFolder, packageName, path);
    if (outcome == CopyOutcome::kDone) return;
  }
  LeaveOut(context, path, "changed while it was read, twice");
}

void EnterFolder(WalkContext& context, platform::FolderListing& listing, const FolderEntry& entry,
                 const std::string& path, const std::string& relativeFolder) {
  std::string subRoot = path + platform::kPathSeparator;
  std::string subFolder = relativeFolder;
  subFolder.append(entry.packageName).push_back('\\');
  if (platform::PathLength(subRoot) > platform::kMaxRootLength) {
    LeaveOut(context, subRoot,
             "path longer than " + std::to_string(platform::kMaxRootLength) + " characters");
  } else if (subFolder.size() > kMaxLineLength) {
    LeaveOut(context, subRoot, "folder line longer than " + std::to_string(kMaxLineLength) + " bytes");
  } else {
    listing.ReleaseFolder();
    WriteFolderRecords(subRoot, context, subFolder);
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
  std::string path;
  FolderEntry entry;
  while (context.writer.ok() && !context.cancelled() && listing.Next(&entry)) {
    // One-byte names are never packed, and a build's own output is not
    // content; both pass without a word.
    if (PackageNameLength(entry) <= 1 || IsOutputOfABuild(context, listing, entry)) continue;
    path.assign(root).append(entry.name);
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
        if (entry.size == 0) break;  // empty files leave no trace
        fault = PackageNameFault(context, entry);
        if (!fault.empty()) {
          LeaveOut(context, path, fault);
        } else if (platform::PathLength(path) > platform::kMaxPathLength) {
          LeaveOut(context, path,
                   "path longer than " + std::to_string(platform::kMaxPathLength) + " characters");
        } else {
          PackFile(context, &listing, entry, relativeFolder, entry.packageName, path);
        }
        break;
    }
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
  } else if (PackageNameLength(entry) <= 1) {
    context.rootProblem = "has a name of one character, which is never packed";
  } else if (!fault.empty()) {
    context.rootProblem = "cannot be packed: " + fault;
  } else {
    PackFile(context, nullptr, entry, relativeFolder, packageName, selectedFilePath);
  }
}

void CountFolderRecords(const std::string& root, const platform::CodePage& codePage, size_t* files,
                        uint64_t* bytes) {
  std::vector<std::string> folders;
  {
    // Subfolders are counted once this listing is closed: one folder open
    // at a time, however deep the tree.
    platform::FolderListing listing;
    std::string error;
    if (!listing.Open(root, codePage, &error)) return;
    FolderEntry entry;
    while (listing.Next(&entry)) {
      if (PackageNameLength(entry) <= 1) continue;
      if (entry.type == EntryType::kFolder) {
        folders.emplace_back(entry.name);
      } else if (entry.type == EntryType::kFile && entry.size > 0 && entry.size <= kMaxFileSize) {
        *files += 1;
        *bytes += entry.size;
      }
    }
  }
  for (const std::string& folder : folders) {
    std::string subRoot = root + folder + platform::kPathSeparator;
    if (platform::PathLength(subRoot) <= platform::kMaxRootLength)
      CountFolderRecords(subRoot, codePage, files, bytes);
  }
}

}  // namespace package
