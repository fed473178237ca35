/*
 * Builds throwaway folder trees on disk, reads files and folders back, and puts together bytes in
 * fixed layouts. A TestTree claims a uniquely named folder, turns '/'-separated names into paths
 * below it, and has the folder removed when it goes. AddFile and AddFileOfSize close their stream
 * before they call BackDate, because a later flush would give the file a fresh time again.
 */
#include "tests/test_tree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/extract_target.h"
#include "platform/file_system.h"
#include "tests/test_platform.h"

namespace fs = std::filesystem;

namespace testing_support {

void BackDate(const fs::path& path) {
  std::error_code ignored;
  const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  if (!fs::is_directory(fs::symlink_status(path, ignored))) {
    fs::last_write_time(path, past, ignored);
    return;
  }
  // Links are not followed: what they lead to is not the test's to date.
  for (const auto& entry : fs::recursive_directory_iterator(path, ignored)) {
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
      fs::last_write_time(entry.path(), past, ignored);
  }
}

TestTree::TestTree() {
  static std::atomic<int> counter{0};
  std::random_device random;
  for (;;) {
    fs::path candidate = fs::temp_directory_path() /
                         ("quorvel-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    // create_directory returns false when the folder is already there, so the loop draws another
    // name; other failures throw.
    if (fs::create_directory(candidate)) {
      root_ = candidate;
      break;
    }
  }
}

TestTree::~TestTree() { RemoveTree(root_); }

std::string TestTree::Path(const std::string& relative, bool trailing) const {
  // UTF-8, like every path the program handles; the library's narrow
  // strings are in the ANSI code page on Windows.
  std::string result = root_.u8string();
  if (!relative.empty()) result += platform::kPathSeparator;
  for (char c : relative) result += c == '/' ? platform::kPathSeparator : c;
  if (trailing) result += platform::kPathSeparator;
  return result;
}

void TestTree::AddFile(const std::string& relative, const std::string& content) const {
  fs::path path = fs::u8path(Path(relative));
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  BackDate(path);
}

void TestTree::AddFileOfSize(const std::string& relative, uint64_t size) const {
  fs::path path = fs::u8path(Path(relative));
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 16, '\0');
  // The bytes step by 7 from 3 (3, 10, 17, ...) and repeat after 256; as 65,536 is a multiple of
  // 256, the pattern runs on unbroken from chunk to chunk.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7 + 3);
  for (uint64_t left = size; left > 0;) {
    // A size of 70,000 is written as 65,536 and then 4,464 bytes; size 0 skips the loop and leaves
    // an empty file.
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.close();
  BackDate(path);
}

void TestTree::AddFolder(const std::string& relative) const {
  fs::create_directories(fs::u8path(Path(relative)));
}

namespace {

// Hands one string to WriteFile as a single piece, even when it is empty. It keeps a reference, so
// the string must outlive it.
class TextContent : public platform::FileContent {
 public:
  explicit TextContent(const std::string& text) : text_(text) {}
  bool Next(std::string_view* piece) override {
    if (given_) return false;
    given_ = true;
    *piece = text_;
    return true;
  }
  bool failed() const override { return false; }

 private:
  const std::string& text_;
  bool given_ = false;
};

}  // namespace

void TestTree::AddDeepFile(const std::vector<std::string>& folders, const std::string& name,
                           const std::string& content) const {
  platform::ExtractTarget target;
  std::string error;
  if (!target.Open(Path(""), false, &error)) throw std::runtime_error(error);
  TextContent bytes(content);
  if (target.WriteFile(folders, name, &bytes, true, &error) != platform::WriteOutcome::kWritten)
    throw std::runtime_error(error);
  fs::path path = fs::u8path(Path(""));
  for (const std::string& folder : folders) path /= fs::u8path(folder);
  BackDate(path / fs::u8path(name));
}

// The same seed gives the same tree, because the standard fixes mt19937's sequence and the draws
// use plain remainders, not library distributions. Adding, dropping or moving a random() call
// changes what is made after it.
size_t TestTree::AddRandomTree(const std::string& relative, unsigned seed) const {
  std::mt19937 random(seed);
  const char* const parts[] = {"map", "Lake", "caf\xC3\xA9", "50% off", "deep water", "\xC3\x86r\xC3\xB8",
                               "a",   "x.y"};
  // One-byte names run from 'b' to 'u' and repeat every 20 indexes. A folder takes at most 6
  // consecutive indexes, so no two of them clash within it.
  auto name = [&](size_t index) {
    std::string text = parts[random() % (sizeof parts / sizeof parts[0])];
    // A one-byte name now and then, which no package holds; the index keeps
    // the others apart beyond letter case.
    if (random() % 8 == 0) return std::string(1, static_cast<char>('b' + index % 20));
    return text + " " + std::to_string(index) + (random() % 2 ? ".bin" : "");
  };
  size_t files = 0, index = 0;
  std::vector<std::string> folders{relative};
  for (size_t level = 0; level < 3; ++level) {
    std::vector<std::string> next;
    for (const std::string& folder : folders) {
      // The top folder gets 2 to 6 entries, deeper ones 0 to 4.
      for (size_t n = random() % 5 + (level == 0 ? 2 : 0); n > 0; --n) {
        std::string path = folder + "/" + name(++index);
        if (random() % 3 == 0 && level < 2) {
          // The folder is only noted here: AddFile creates it along with the first file below it,
          // so one that ends up without files never reaches the disk.
          next.push_back(path);
          continue;
        }
        std::string bytes(random() % 6 == 0 ? 0 : random() % 3000 + 1, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        AddFile(path, bytes);
        ++files;
      }
    }
    folders = std::move(next);
  }
  return files;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().u8string());
  // directory_iterator promises no order, so sorting is what makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Folder line "f", name "a" and data "xyz" give "f\na\n3\nxyz": the length counts bytes, and no
// newline follows the data.
std::string RecordBytes(const std::string& folderLine, const std::string& name, const std::string& data) {
  return folderLine + "\n" + name + "\n" + std::to_string(data.size()) + "\n" + data;
}

std::string HeaderBytes(const std::string& fileName, const std::string& contentPath) {
  return "msg\n" + fileName + "\n" + contentPath + "\nsd\n";
}

std::string Utf16WithMark(std::u16string_view text, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : text) {
    // 'A' (0x0041) becomes 41 00 in little-endian order and 00 41 in big-endian order.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

std::string ReadBackAndClose(std::FILE* stream) {
  std::fflush(stream);
  std::fseek(stream, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  // The resize keeps only what fread delivered, should that be less than the size measured.
  if (!bytes.empty()) bytes.resize(std::fread(&bytes[0], 1, bytes.size(), stream));
  std::fclose(stream);
  return bytes;
}

}  // namespace testing_support
