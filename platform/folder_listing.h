// Listing a folder's entries and telling what each is; one implementation
// per platform (folder_listing_posix.cc, folder_listing_win32.cc).
#ifndef QUORVEL_PLATFORM_FOLDER_LISTING_H_
#define QUORVEL_PLATFORM_FOLDER_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_identity.h"
#include "platform/source_file.h"

namespace platform {

enum class EntryType {
  kFile,        // a regular file, or a link to one
  kFolder,      // a real folder, not a link or junction
  kFolderLink,  // a link, junction or other reparse point that leads to a folder
  kOther,       // a device, FIFO, socket: never read
  kUnknown,     // its status cannot be read, or it is a link that leads nowhere
};

// One entry of a folder listing; the views stay valid until the listing is
// opened again or destroyed.
struct FolderEntry {
  std::string_view name;  // as the file system stores it, UTF-8
  // The name in the package's code page; valid only when nameConverts.
  std::string_view packageName;
  bool nameConverts = false;
  EntryType type = EntryType::kUnknown;
  uint64_t size = 0;         // as listed; a record takes its size from the open file
  std::string_view problem;  // why, for kUnknown
  size_t listIndex = 0;      // its place in the listing as the file system gave it
};

// Lists one folder's entries, without "." and "..", in the order the file
// system gives them, which differs from one to the next: the walk puts them
// in package order itself.
class FolderListing {
 public:
  FolderListing();
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // `folder` ends with the separator. False when it cannot be listed;
  // `error` then says why.
  bool Open(const std::string& folder, const CodePage& codePage, std::string* error);
  // The entries listed, for the caller to reorder as it needs.
  std::vector<FolderEntry>& entries();
  // True when the listing ended on an error rather than at its end;
  // entries() then holds what came before.
  bool failed() const;
  // The listed folder itself.
  const FileIdentity& identity() const;

  // Opens the listed file `entry`, whose full path is `path`, as
  // SourceFile::Open does. Where the platform can, the file is opened
  // relative to the listed folder, which spares a walk down the path.
  bool OpenFile(const FolderEntry& entry, const std::string& path, SourceFile* file, std::string* error);
  // What OpenFile would find, for a walk that reads nothing: the file's
  // identity and size, or OpenFile's `error`. Where the listing already
  // knows them, the file is only checked for reading, not opened (see
  // ProbeOpensFiles).
  bool ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe, std::string* error);
  // True where ProbeFile opens each file as OpenFile does. False where it
  // only asks whether opening for reading would be refused: what refuses
  // an open beyond permissions (another program's lease, the limit on open
  // files) then shows only when the file is opened.
  static bool ProbeOpensFiles();
  // Lets go of what OpenFile keeps open while the walk is in a subfolder,
  // so that a deep tree does not hold one folder open per level; OpenFile
  // opens it again when it needs it.
  void ReleaseFolder();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Looks up the entry that `path` names, without following a trailing
// folder link. `storedName` receives the name as the file system stores it
// (its letter case on Windows); entry.name points into it. The entry's
// packageName is left empty: the caller converts what it needs.
bool LookUpEntry(const std::string& path, FolderEntry* entry, std::string* storedName, std::string* error);

// The names of the entries of `folder` (ending in the separator, or empty for
// the working directory), unsorted; false when it cannot be listed.
bool ListNames(const std::string& folder, std::vector<std::string>* names);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FOLDER_LISTING_H_
