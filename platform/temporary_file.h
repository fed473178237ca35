// A package written under a temporary name, and the clean-up of what a
// killed build left; one implementation per platform
// (temporary_file_posix.cc, temporary_file_win32.cc).
#ifndef QUORVEL_PLATFORM_TEMPORARY_FILE_H_
#define QUORVEL_PLATFORM_TEMPORARY_FILE_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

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

// Whether a package could be written into `folder` (empty for the working
// directory, or ending in the separator) under `name`, as TemporaryFile
// creates it there and Commit gives it that name: the folder is there, is
// a folder and lets this process add files to it, and no folder holds the
// name. Nothing is created. False with `error` saying why.
bool CheckPackageTarget(const std::string& folder, const std::string& name, std::string* error);

// Makes the folder `folder` (a path, with or without the separator at its
// end) and each missing folder above it; true when it is there as a
// folder, made now or before. False with `failedFolder` the folder that
// could not be made and `reason` why: "a file has its name" where an entry
// that is no folder (a file, a link that leads to no folder) stands in the
// way, else in the system's words.
bool MakeFolders(const std::string& folder, std::string* failedFolder, std::string* reason);

// Removes `folder` + `name` if it is a file that no TemporaryFile of any
// process holds and whose first kAbandonedHeadSize bytes (or all of it,
// when shorter) `isLeftover` accepts: what a build left behind when it was
// killed. A file still held by a live build, or holding anything else, is
// left alone.
constexpr size_t kAbandonedHeadSize = 1024;
void RemoveAbandonedFile(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view head)>& isLeftover);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_TEMPORARY_FILE_H_
