// Writing extracted files below one target folder, one implementation per
// platform (extract_target_posix.cc, extract_target_win32.cc). Every folder
// and file below the target is created or opened relative to an open handle
// of its parent, never by a path, and no link is followed: swapping a
// folder for a link while files are written cannot lead anything outside
// the target. A file is written under a temporary name beside its final
// one when it replaces a file, and moved over it only when complete; a
// file that cannot be written whole leaves nothing behind.
#ifndef QUORVEL_PLATFORM_EXTRACT_TARGET_H_
#define QUORVEL_PLATFORM_EXTRACT_TARGET_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class WriteOutcome {
  kWritten,
  kExists,  // a file of that name is there and overwriting was not asked for
  kFailed,
};

// The bytes of one file, in pieces.
class FileContent {
 public:
  virtual ~FileContent() = default;
  // The next piece; false after the last one, or when the bytes could not
  // be had (failed()).
  virtual bool Next(std::string_view* piece) = 0;
  virtual bool failed() const = 0;
};

class ExtractTarget {
 public:
  ExtractTarget();
  ~ExtractTarget();
  ExtractTarget(const ExtractTarget&) = delete;
  ExtractTarget& operator=(const ExtractTarget&) = delete;

  // Opens `folder` (UTF-8), creating it (not its parents) when it is
  // missing. With `refuseLink` a link in its place is refused, not
  // followed. `error` names the folder.
  bool Open(const std::string& folder, bool refuseLink, std::string* error);

  // Writes `content` to `folders`/`name` below the target (UTF-8 names,
  // already checked as plain names), creating missing folders. An existing
  // regular file is replaced only with `overwrite`, and never when it is a
  // link or has other names (hard links). `error` begins with the path
  // below the target and says what happened on kExists and kFailed.
  WriteOutcome WriteFile(const std::vector<std::string>& folders, const std::string& name,
                         FileContent* content, bool overwrite, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_EXTRACT_TARGET_H_
