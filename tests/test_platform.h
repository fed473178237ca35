// Ways to make the file system fail on purpose, where the platform allows.
#ifndef QUORVEL_TESTS_TEST_PLATFORM_H_
#define QUORVEL_TESTS_TEST_PLATFORM_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace testing_support {

// Keeps a file from being opened for reading while the object lives.
// nullptr where the platform cannot (POSIX as root reads everything).
class UnreadableFile {
 public:
  virtual ~UnreadableFile() = default;
};
std::unique_ptr<UnreadableFile> MakeUnreadable(const std::string& path);

// Makes every write beyond `bytes` in any file fail while the object lives.
// nullptr where the platform cannot.
class WriteLimit {
 public:
  virtual ~WriteLimit() = default;
};
std::unique_ptr<WriteLimit> LimitFileWrites(uint64_t bytes);

// Lets this process open no further file while the object lives: the limit
// on open files is lowered to the files open now. nullptr where the
// platform cannot. Nothing may be opened meanwhile that the test needs.
// No virtual call ends it: the sanitizers' check of a virtual call opens a
// pipe, which the limit refuses, and would report a fault that is not there.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(std::function<void()> lift) : lift_(std::move(lift)) {}
  ~OpenFileLimit() { lift_(); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  std::function<void()> lift_;
};
std::unique_ptr<OpenFileLimit> AllowNoMoreOpenFiles();

// Gives a file the platform's hidden and system marks where it has them;
// false where it has none (a leading dot is only a naming habit there).
bool MarkHiddenAndSystem(const std::string& path);

// Makes `link` a symbolic link to `target` (a path, or one relative to the
// link's folder); false where that cannot be done.
bool MakeSymbolicLink(const std::string& target, const std::string& link);

// Whether `path` is a symbolic link itself; false for what it leads to.
bool IsSymbolicLink(const std::string& path);

// Removes the link `link`, never what it leads to; false when it cannot.
bool RemoveSymbolicLink(const std::string& link);

// `path` (which must be there) with the short (8.3) names the file system
// gives its entries; "" where names have no short form.
std::string ShortPath(const std::string& path);

// Makes the folder `path` with its last name as given, also where the
// system would otherwise read the name as a device's ("nul", "COM1").
bool MakeFolderNamedAsStored(const std::string& path);
// Removes the empty folder `path` that MakeFolderNamedAsStored made.
bool RemoveFolderNamedAsStored(const std::string& path);

// Makes `path` a FIFO; false where the platform has none.
bool MakeFifo(const std::string& path);

// Removes `root` and everything in it without going through a link into
// another folder (the C++ library under wine takes a link for a folder).
void RemoveTree(const std::filesystem::path& root);

}  // namespace testing_support

#endif  // QUORVEL_TESTS_TEST_PLATFORM_H_
