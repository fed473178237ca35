#include "package/walkers.h"

#include "package/package_kind.h"
#include "package/staging_buffer.h"

namespace package {

namespace {

using platform::FolderEntry;

// Each walker has its own staging buffer for the program's whole run, for
// the files below the direct copy's size when the writer has no batch.
StagingBuffer& FolderWalkerBuffer() {
  static StagingBuffer buffer(kDirectCopyFrom);
  return buffer;
}

StagingBuffer& MatchWalkerBuffer() {
  static StagingBuffer buffer(kDirectCopyFrom);
  return buffer;
}

bool IsDotOrShortName(const FolderEntry& entry) {
  // "." and ".." and every other name of one byte or less; ".." is the only
  // two-byte name among them.
  return entry.nameLength <= 1 ||
         (entry.nameLength == 2 && entry.name[0] == '.' && entry.name[1] == '.');
}

// Only entries whose name matches an excluded file's are identified: an
// identity costs a file open on some platforms.
bool IsExcluded(const WalkContext& context, const FolderEntry& entry,
                const std::string& path) {
  std::string_view name(entry.name, entry.nameLength);
  for (const ExcludedFile& excluded : context.excluded) {
    if (!NamesEqual(name, excluded.name)) continue;
    platform::FileIdentity identity;
    if (platform::IdentifyFile(path, &identity) && identity == excluded.identity) return true;
  }
  return false;
}

void LeaveOut(WalkContext& context, const std::string& path, const std::string& reason) {
  context.leftOut.push_back(path + ": " + reason);
}

// The writer cuts the record off again when the file gives fewer bytes than
// listed: a record stays only with its whole content.
void PackLargeFile(WalkContext& context, const std::string& relativeFolder,
                   const FolderEntry& entry, const std::string& sourcePath) {
  std::string error;
  switch (context.writer.WriteRecordFromFile(relativeFolder, std::string_view(entry.name, entry.nameLength),
                                             sourcePath, entry.size, &error)) {
    case RecordOutcome::kWritten:
      ++context.filesPacked;
      break;
    case RecordOutcome::kSourceFailed:
      LeaveOut(context, sourcePath, error);
      break;
    case RecordOutcome::kWriteFailed:
      break;  // the writer holds the error and the build fails
  }
}

// A small file is read whole before its record is written, so that a record
// stays only with its whole content and the package stays readable
// whatever the source does.
// `listing`, when the file came from one, opens it the short way.
void PackFile(WalkContext& context, StagingBuffer& buffer, platform::FolderListing* listing,
              const std::string& relativeFolder, const FolderEntry& entry, const std::string& sourcePath) {
  if (entry.size > kMaxFileSize) {
    LeaveOut(context, sourcePath, "larger than 20000000 bytes");
    return;
  }
  if (entry.nameLength > kMaxLineLength) {
    LeaveOut(context, sourcePath, "name longer than 259 bytes");
    return;
  }
  if (IsExcluded(context, entry, sourcePath)) return;
  if (entry.size >= kDirectCopyFrom) {
    PackLargeFile(context, relativeFolder, entry, sourcePath);
    return;
  }
  const std::string_view name(entry.name, entry.nameLength);
  std::string error;
  auto readInto = [&](char* data) {
    return listing ? listing->ReadFile(entry, sourcePath, data, entry.size, &error)
                   : platform::ReadWholeFile(sourcePath, data, entry.size, &error);
  };
  // Straight into the writer's batch where it has one: the record counts
  // only once committed.
  if (char* space = context.writer.ReserveRecord(relativeFolder, name, entry.size)) {
    if (!readInto(space)) {
      LeaveOut(context, sourcePath, error);
      return;
    }
    context.writer.CommitRecord();
    ++context.filesPacked;
    return;
  }
  char* data = buffer.data();
  if (!data) {
    LeaveOut(context, sourcePath, "no memory for the staging buffer");
    return;
  }
  if (!readInto(data)) {
    LeaveOut(context, sourcePath, error);
    return;
  }
  if (context.writer.WriteRecord(relativeFolder, name, data, entry.size)) {
    ++context.filesPacked;
  }
}

}  // namespace

void WriteFolderRecords(const std::string& root, WalkContext& context,
                        const std::string& relativeFolder) {
  platform::FolderListing listing;
  std::string error;
  if (!listing.Open(root, &error)) {
    LeaveOut(context, root, "cannot list the folder: " + error);
    return;
  }
  std::string path;
  FolderEntry entry;
  while (context.writer.ok() && listing.Next(&entry)) {
    if (IsDotOrShortName(entry)) continue;
    path.assign(root).append(entry.name, entry.nameLength);
    if (entry.isFolderLink) {
      LeaveOut(context, path, "a link to a folder is not followed");
    } else if (entry.isFolder) {
      std::string subRoot = path + platform::kPathSeparator;
      std::string subFolder = relativeFolder;
      subFolder.append(entry.name, entry.nameLength).push_back('\\');
      if (subRoot.size() > platform::kMaxRootLength) {
        LeaveOut(context, subRoot, "path longer than " + std::to_string(platform::kMaxRootLength) + " characters");
      } else if (subFolder.size() > kMaxLineLength) {
        LeaveOut(context, subRoot, "folder line longer than 259 bytes");
      } else {
        listing.ReleaseFolder();
        WriteFolderRecords(subRoot, context, subFolder);
      }
    } else if (entry.size == 0) {
      continue;
    } else if (path.size() > platform::kMaxPathLength) {
      LeaveOut(context, path, "path longer than " + std::to_string(platform::kMaxPathLength) + " characters");
    } else {
      PackFile(context, FolderWalkerBuffer(), &listing, relativeFolder, entry, path);
    }
  }
  if (listing.failed()) LeaveOut(context, root, "the folder listing ended early");
}

void WriteMatchRecords(const std::string& matchPath, WalkContext& context,
                       const std::string& relativeFolder) {
  FolderEntry entry;
  std::string storedName, error;
  if (!platform::LookUpEntry(matchPath, &entry, &storedName, &error)) {
    LeaveOut(context, matchPath, error);
    return;
  }
  // A folder is listed with size zero and, like an empty file, yields nothing.
  if (IsDotOrShortName(entry) || entry.isFolder || entry.size == 0) return;
  PackFile(context, MatchWalkerBuffer(), nullptr, relativeFolder, entry, matchPath);
}

}  // namespace package
