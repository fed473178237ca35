// One file read into a package; one implementation per platform
// (source_file_posix.cc, source_file_win32.cc).
#ifndef QUORVEL_PLATFORM_SOURCE_FILE_H_
#define QUORVEL_PLATFORM_SOURCE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/file_identity.h"

namespace platform {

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

  // Reads exactly `count` bytes from byte `offset` on into `buffer`, where
  // `offset + count` is at most size(); it never reads past size(). False
  // with `error` when the file cannot be read or ends before them; a file
  // that grew is for Unchanged to tell.
  bool ReadAt(uint64_t offset, char* buffer, size_t count, std::string* error);
  // Reads exactly size() bytes into `buffer`, as ReadAt.
  bool ReadAll(char* buffer, std::string* error) {
    return ReadAt(0, buffer, static_cast<size_t>(size()), error);
  }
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
  // How many milliseconds remain until the last write time taken at
  // opening lies one granularity before now: until then a write still going
  // on may leave the time stamp as it is, so Unchanged cannot vouch for the
  // bytes. 0 when it lies further back, and for a time ahead of the clock,
  // which a clock elsewhere set, not a write: never more than one
  // granularity.
  unsigned MillisecondsUntilSettled() const;

 private:
  // A listing opens its entries into the file's state directly
  // (source_file_posix.h, source_file_win32.h).
  friend class FolderListing;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a look at a file without reading it tells.
struct FileProbe {
  FileIdentity identity;
  uint64_t size = 0;
};

// What opening `path` as SourceFile::Open does finds: the file's identity
// and size, or Open's `error`. The file is closed again.
inline bool ProbeByOpening(const std::string& path, FileProbe* probe, std::string* error) {
  SourceFile file;
  if (!file.Open(path, error)) return false;
  *probe = {file.identity(), file.size()};
  return true;
}

}  // namespace platform

#endif  // QUORVEL_PLATFORM_SOURCE_FILE_H_
