// Writing an extracted tree below one target folder, one implementation per
// platform (extract_target_posix.cc, extract_target_win32.cc). Every folder
// below the target is entered without following a link, so a link planted in
// the target cannot send a file elsewhere; files are created new unless
// overwriting was asked for, and a link where a file would go is never
// written through or removed.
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

class ExtractTarget {
 public:
  ExtractTarget();
  ~ExtractTarget();
  ExtractTarget(const ExtractTarget&) = delete;
  ExtractTarget& operator=(const ExtractTarget&) = delete;

  // Opens `folder`, creating it (not its parents) when it is missing.
  bool Open(const std::string& folder, std::string* error);

  // Writes `data` to `folders`/`name` below the target, creating missing
  // folders. Components must already be checked as plain names. `error`
  // names the path below the target and says why on kExists and kFailed.
  WriteOutcome WriteFile(const std::vector<std::string>& folders, const std::string& name,
                         std::string_view data, bool overwrite, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_EXTRACT_TARGET_H_
