// The few file-system operations the packer needs, one implementation per
// platform (file_system_win32.cc, file_system_posix.cc). Nothing outside
// this folder includes windows.h or POSIX headers.
//
// Paths and names are UTF-8 text on every platform; the Windows
// implementation converts them for the wide-character API, so a name is
// never changed on the way to a file. Names inside a package are in a
// Windows code page instead (see code_page.h).
#ifndef QUORVEL_PLATFORM_FILE_SYSTEM_H_
#define QUORVEL_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace platform {

// The separator of paths the packer builds: '\' on Windows, '/' elsewhere.
extern const char kPathSeparator;
// True for every separator the platform takes in a typed path: '\' and '/'
// on Windows, '/' elsewhere.
bool IsPathSeparator(char c);

// Longest path the platform's file functions take, terminator excluded
// (259 on Windows), and the longest folder root that still leaves room for
// a search pattern behind it (256 on Windows); measured by PathLength.
extern const size_t kMaxPathLength;
extern const size_t kMaxRootLength;
// A path's length as the platform counts it against those limits: UTF-16
// units on Windows, bytes elsewhere.
size_t PathLength(std::string_view path);

// Identifies a file independently of the name it was reached by.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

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

class SourceFile;

// What a look at a file without reading it tells.
struct FileProbe {
  FileIdentity identity;
  uint64_t size = 0;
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
  // knows them, the file is only checked for reading, not opened.
  bool ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe, std::string* error);
  // Lets go of what OpenFile keeps open while the walk is in a subfolder,
  // so that a deep tree does not hold one folder open per level; OpenFile
  // opens it again when it needs it.
  void ReleaseFolder();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Which side failed when a file's bytes were appended to a stream.
enum class AppendFailure { kNone, kSource, kTarget };

// One file opened for reading, with its size and identity taken from the
// open handle, so that a record's size line and its data come from one file
// even when the name is given to another file meanwhile.
class SourceFile {
 public:
  SourceFile();
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Opens `path` without blocking (a FIFO or device never hangs the build),
  // with others free to read, write and delete it meanwhile, and checks on
  // the open handle that it is a regular file. False with `error` saying why.
  bool Open(const std::string& path, std::string* error);
  void Close();

  uint64_t size() const;
  const FileIdentity& identity() const;

  // Reads exactly size() bytes into `buffer`. False with `error` when it
  // cannot be read or gives fewer bytes; a file that grew is for Unchanged
  // to tell.
  bool ReadAll(char* buffer, std::string* error);
  // Appends exactly size() bytes of the file to `stream`. On Linux the bytes
  // go from file to file inside the kernel, never through this process.
  // kSource when the file cannot be read or gives fewer bytes, kTarget when
  // writing fails; either way part of the data may already be in the file,
  // for the caller to cut back (TruncateStream).
  AppendFailure AppendTo(std::FILE* stream, std::string* error);
  // True when the file's size and last write time are still what they were
  // when it was opened: nothing wrote to it meanwhile.
  bool Unchanged() const;
  // The file system's time stamp granularity for this file, in
  // milliseconds: whole seconds are taken for a file system that keeps no
  // more (2 s, as FAT), otherwise 50 ms, well beyond the clock tick file
  // times are taken from and the lag of their update.
  unsigned TimestampGranularityMs() const;
  // 0 when the last write time taken at opening lies more than that
  // granularity before now; otherwise how many milliseconds remain until it
  // does. Until then a write still going on may leave the time stamp as it
  // is, so Unchanged cannot vouch for the bytes.
  unsigned MillisecondsUntilSettled() const;

 private:
  friend class FolderListing;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Looks up the entry that `path` names, without following a trailing
// folder link. `storedName` receives the name as the file system stores it
// (its letter case on Windows); entry.name points into it. The entry's
// packageName is left empty: the caller converts what it needs.
bool LookUpEntry(const std::string& path, FolderEntry* entry, std::string* storedName, std::string* error);

// `path` made absolute against the working directory, as the platform's
// own calls would read it; false when the working directory is unknown.
bool AbsolutePath(const std::string& path, std::string* absolute);

// The offset in its file at which `stream` writes next.
bool TellStream(std::FILE* stream, uint64_t* position, std::string* error);

// Cuts the file that `stream` writes back to `length` bytes and goes on
// writing at its new end.
bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error);

bool IdentifyFile(const std::string& path, FileIdentity* identity);
bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity);

// A package being written: a new file under a temporary name in the output
// folder, marked as in use for as long as this object holds it, so that
// RemoveAbandonedFile never takes it from a live build. Commit gives it its
// final name while it is still held; an object that goes without Commit
// removes the file.
class TemporaryFile {
 public:
  TemporaryFile();
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates `folder` + `name` (folder empty for the working directory, or
  // ending in the separator), which must not exist. False with `error`
  // when it cannot; `exists` tells a name already taken.
  bool Create(const std::string& folder, const std::string& name, bool* exists, std::string* error);
  // The stream to write; owned by this object.
  std::FILE* stream() const;
  // Flushes the stream and moves the file over `folder` + `finalName`,
  // replacing what was there. False with `error` when either fails; the
  // temporary file is then removed.
  bool Commit(const std::string& finalName, std::string* error);
  // Removes the file now, if it is still there.
  void Discard();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Removes `folder` + `name` if it is a file that no TemporaryFile of any
// process holds and whose first kAbandonedHeadSize bytes (or all of it,
// when shorter) `isLeftover` accepts: what a build left behind when it was
// killed. A file still held by a live build, or holding anything else, is
// left alone.
constexpr size_t kAbandonedHeadSize = 1024;
void RemoveAbandonedFile(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view head)>& isLeftover);

// The names of the entries of `folder` (ending in the separator, or empty for
// the working directory), unsorted; false when it cannot be listed.
bool ListNames(const std::string& folder, std::vector<std::string>* names);

// A size limit on files kills a POSIX process that writes past it unless
// the signal is ignored; ignored, the write fails like any other and the
// build can report it. Nothing to do elsewhere.
void IgnoreFileSizeSignal();

// A number that differs between processes running at the same time.
unsigned long CurrentProcessId();

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_SYSTEM_H_
