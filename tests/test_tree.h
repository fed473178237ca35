// Scoped folders on the real disk for tests, and small file helpers.
#ifndef QUORVEL_TESTS_TEST_TREE_H_
#define QUORVEL_TESTS_TEST_TREE_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TestTree {
 public:
  TestTree();
  ~TestTree();
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // `relative` uses '/' between components; the result uses the platform's
  // separator and, for a folder, ends with it when `trailing` is set.
  std::string Path(const std::string& relative, bool trailing = false) const;
  // The files it writes are back-dated (BackDate).
  void AddFile(const std::string& relative, const std::string& content) const;
  void AddFileOfSize(const std::string& relative, uint64_t size) const;
  void AddFolder(const std::string& relative) const;
  // A file below `folders` (UTF-8 names), made folder by folder relative to
  // its parent, so that the whole path may pass what the platform's calls
  // by path take.
  void AddDeepFile(const std::vector<std::string>& folders, const std::string& name,
                   const std::string& content) const;
  // A random item below `relative` from `seed`: up to three levels of
  // folders and files of 0 to 3,000 random bytes, with names in code page
  // 1252 (spaces, accents, '%') that differ beyond letter case, one-byte
  // names and empty files among them. Returns how many files it made.
  size_t AddRandomTree(const std::string& relative, unsigned seed) const;

 private:
  std::filesystem::path root_;
};

// Makes `folder` the process's working directory until the object goes.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& folder);
  ~ScopedWorkingDirectory();

 private:
  std::filesystem::path previous_;
};

// Dates the file, or every file below the folder, an hour back. A build
// reads a file written within the file system's time stamp granularity
// only after a wait, which only the tests of that wait should spend: the
// files TestTree writes are dated so already, and a test back-dates what
// it writes otherwise (extracted items, edits).
void BackDate(const std::filesystem::path& path);

std::string ReadFileBytes(const std::filesystem::path& path);
// The whole file behind `stream`, from its first byte to its end (not only
// to where it writes next: bytes left behind that must show too), and closes
// the stream.
std::string ReadBackAndClose(std::FILE* stream);
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

// The bytes of one record as the package stores it.
std::string RecordBytes(const std::string& folderLine, const std::string& name, const std::string& data);
std::string HeaderBytes(const std::string& fileName, const std::string& contentPath);

// The bytes of `text` in UTF-16 with its byte order mark, as Windows
// editors save "Unicode" text.
std::string Utf16WithMark(std::u16string_view text, bool littleEndian);

}  // namespace testing_support

#endif  // QUORVEL_TESTS_TEST_TREE_H_
