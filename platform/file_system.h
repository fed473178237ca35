// The few file-system operations the packer needs, one implementation per
// platform (file_system_win32.cc, file_system_posix.cc). Nothing outside
// this folder includes windows.h or POSIX headers.
#ifndef QUORVEL_PLATFORM_FILE_SYSTEM_H_
#define QUORVEL_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// The separator of paths the user types: '\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// Longest path text the platform's narrow file functions take, terminator
// excluded (259 on Windows), and the longest folder root that still leaves
// room for a search pattern behind it (256 on Windows).
extern const size_t kMaxPathLength;
extern const size_t kMaxRootLength;

// One entry of a folder listing. `name` stays valid until the next call to
// FolderListing::Next.
struct FolderEntry {
  const char* name = nullptr;
  size_t nameLength = 0;
  bool isFolder = false;
  // A link to a folder, which the walker does not follow (it could lead
  // outside the item or back into it).
  bool isFolderLink = false;
  uint64_t size = 0;
};

// Lists one folder's entries, "." and ".." included where the platform
// reports them, in the order an NTFS folder lists them on every platform.
class FolderListing {
 public:
  FolderListing();
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // `folder` ends with the separator. False when it cannot be listed;
  // `error` then says why.
  bool Open(const std::string& folder, std::string* error);
  // False when there is no further entry; failed() then tells whether the
  // listing ended on an error rather than at its end.
  bool Next(FolderEntry* entry);
  bool failed() const;

  // Reads exactly `size` bytes of the listed file `entry`, whose full path
  // is `path`, as ReadWholeFile does. Where the platform can, the file is
  // opened relative to the listed folder, which spares a walk down the path.
  bool ReadFile(const FolderEntry& entry, const std::string& path,
                char* buffer, uint64_t size, std::string* error);
  // Lets go of what ReadFile keeps open while the walk is in a subfolder,
  // so that a deep tree does not hold one folder open per level; ReadFile
  // opens it again when it needs it.
  void ReleaseFolder();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Looks up the entry that `path` names, without following a trailing
// folder. `storedName` receives the name as the file system stores it.
bool LookUpEntry(const std::string& path, FolderEntry* entry,
                 std::string* storedName, std::string* error);

// Reads exactly `size` bytes of the file at `path` into `buffer`. False
// with `error` filled when the file cannot be opened or gives fewer bytes.
bool ReadWholeFile(const std::string& path, char* buffer, uint64_t size,
                   std::string* error);

// Which side failed when a file's bytes were appended to a stream.
enum class AppendFailure { kNone, kSource, kTarget };

// Appends exactly `size` bytes of the file at `path` to `stream`, flushing
// it first. On Linux the bytes go from file to file inside the kernel, never
// through this process. kSource when the file cannot be opened or read or
// gives fewer bytes, kTarget when writing fails; either way part of the data
// may already be in the file, for the caller to cut back (TruncateStream).
AppendFailure AppendFileData(std::FILE* stream, const std::string& path,
                             uint64_t size, std::string* error);

// The offset in its file at which `stream` writes next.
bool TellStream(std::FILE* stream, uint64_t* position, std::string* error);

// Cuts the file that `stream` writes back to `length` bytes and goes on
// writing at its new end.
bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error);

// Identifies a file independently of the name it was reached by.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && index == o.index;
  }
};
bool IdentifyFile(const std::string& path, FileIdentity* identity);
bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity);

// Creates a new file that did not exist before and opens it for binary
// writing; nullptr with `error` filled when that fails.
std::FILE* CreateNewFile(const std::string& path, std::string* error);

// Moves `from` over `to`, replacing `to` if it exists.
bool ReplaceFileWith(const std::string& to, const std::string& from,
                     std::string* error);

bool RemoveFile(const std::string& path);

// A number that differs between processes running at the same time.
unsigned long CurrentProcessId();

// Text of the C library's last error.
std::string LastErrorText();

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_SYSTEM_H_
