// Ways to make the file system fail on purpose, where the platform allows.
#ifndef QUORVEL_TESTS_TEST_PLATFORM_H_
#define QUORVEL_TESTS_TEST_PLATFORM_H_

#include <cstdint>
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

// Gives a file the platform's hidden and system marks where it has them;
// false where it has none (a leading dot is only a naming habit there).
bool MarkHiddenAndSystem(const std::string& path);

// Makes `link` a symbolic link to `target`; false where that cannot be done.
bool MakeSymbolicLink(const std::string& target, const std::string& link);

}  // namespace testing_support

#endif  // QUORVEL_TESTS_TEST_PLATFORM_H_
