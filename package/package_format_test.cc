#include "package/package_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

std::string WriteToString(void (*write)(PackageWriter&)) {
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(nullptr, stream);
  PackageWriter writer(stream);
  write(writer);
  EXPECT_TRUE(writer.ok()) << writer.error();
  return testing_support::ReadBackAndClose(stream);
}

// Each folder's names, the line a walk keeps for it, the line written, and
// a file "f" in it: the folder line both ways and the record path agree.
TEST(FolderLine, NamesLineAndRecordPathAgree) {
  struct Case {
    std::vector<std::string> names;
    std::string line, written, path;
  } cases[] = {
      {{}, "", ".", "f"},
      {{"maps"}, "maps\\", "maps\\", "maps\\f"},
      {{"maps", "deep"}, "maps\\deep\\", "maps\\deep\\", "maps\\deep\\f"},
      {{"a b", ".x"}, "a b\\.x\\", "a b\\.x\\", "a b\\.x\\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string line;
    for (const std::string& name : c.names) line = SubFolderLine(line, name);
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.written, WrittenFolderLine(line));
    std::vector<std::string_view> names;
    FolderLineNames(c.written, &names);
    EXPECT_EQ(c.names, std::vector<std::string>(names.begin(), names.end()));
    EXPECT_EQ(c.path, RecordPath(c.written, "f"));
    EXPECT_EQ(c.path, RecordPath(line, "f"));
    EXPECT_EQ(c.path, RecordPath(c.names, "f"));
  }
  // From a written line too, and a name is never its line's last bytes.
  EXPECT_EQ("maps\\", SubFolderLine(".", "maps"));
  std::vector<std::string_view> names{"kept"};
  FolderLineNames("a\\b", &names);
  EXPECT_EQ((std::vector<std::string_view>{"kept", "a"}), names);
}

TEST(PackageWriter, WritesHeaderAndRecordsByteForByte) {
  std::string bytes = WriteToString([](PackageWriter& w) {
    w.WriteHeader({"outing.def", "outings/Lake Trip"});
    w.WriteRecord("", "readme.txt", "hello", 5);
    w.WriteRecord("maps\\", "lake.bin", "\n\0\r", 3);
  });
  static const char kExpected[] =
      "msg\nouting.def\noutings/Lake Trip\nsd\n"
      ".\nreadme.txt\n5\nhello"
      "maps\\\nlake.bin\n3\n\n\0\r";
  EXPECT_EQ(std::string(kExpected, sizeof kExpected - 1), bytes);
}

// Bytes that differ from offset to offset, so that a misplaced block shows.
std::string PatternBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) ^ (i >> 9));
  return bytes;
}

// Writes a header, a small record, the record under test and a small record
// after it, and returns everything the stream holds.
template <typename WriteMiddle>
std::string WriteAround(WriteMiddle writeMiddle, bool* writerOk) {
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(nullptr, stream);
  PackageWriter writer(stream);
  writer.WriteHeader({"item.def", "."});
  writer.WriteRecord("", "before", "b4", 2);
  writeMiddle(writer);
  writer.WriteRecord("z\\", "after", "AF", 2);
  *writerOk = writer.ok();
  return testing_support::ReadBackAndClose(stream);
}

TEST(PackageWriter, RecordFromFileHasTheBytesOfTheRecordFromMemory) {
  // Around the copy chunk and the stream buffer (1 MiB), and a file that
  // takes several chunks.
  const size_t sizes[] = {1, 4095, 65536, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, 3 * (1u << 20) + 7};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string content = PatternBytes(size, static_cast<unsigned>(size));
    testing_support::TestTree tree;
    tree.AddFile("data.bin", content);
    bool fromMemoryOk = false, fromFileOk = false;
    std::string fromMemory = WriteAround(
        [&](PackageWriter& w) { w.WriteRecord("maps\\", "data.bin", content.data(), size); }, &fromMemoryOk);
    std::string sourceError;
    RecordOutcome outcome = RecordOutcome::kWriteFailed;
    platform::SourceFile file;
    ASSERT_TRUE(file.Open(tree.Path("data.bin"), &sourceError)) << sourceError;
    std::string fromFile = WriteAround(
        [&](PackageWriter& w) { outcome = w.WriteRecordFromFile("maps\\", "data.bin", file, &sourceError); },
        &fromFileOk);
    EXPECT_TRUE(fromMemoryOk && fromFileOk);
    EXPECT_EQ(RecordOutcome::kWritten, outcome) << sourceError;
    ASSERT_EQ(fromMemory.size(), fromFile.size());
    EXPECT_TRUE(fromMemory == fromFile) << "the packages differ";
  }
}

TEST(PackageWriter, RecordFromFileChangedDuringTheCopyLeavesNoTrace) {
  // The record announces the size the file had when it was opened; a file
  // cut short or grown since is another version, and no part of it stays.
  struct ChangeCase {
    const char* name;
    uint64_t sizeThen, sizeNow;
  };
  const ChangeCase cases[] = {
      {"one byte short", 100, 99},
      {"short past the first chunk", 2u << 20, (1u << 20) + 5},
      {"grown", 70000, 70001},
  };
  bool plainOk = false;
  std::string withoutRecord = WriteAround([](PackageWriter&) {}, &plainOk);
  ASSERT_TRUE(plainOk);
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestTree tree;
    tree.AddFile("data.bin", PatternBytes(static_cast<size_t>(c.sizeThen), 5));
    std::string sourceError;
    platform::SourceFile file;
    ASSERT_TRUE(file.Open(tree.Path("data.bin"), &sourceError)) << sourceError;
    std::filesystem::resize_file(tree.Path("data.bin"), c.sizeNow);
    RecordOutcome outcome = RecordOutcome::kWritten;
    bool ok = false;
    std::string bytes = WriteAround(
        [&](PackageWriter& w) { outcome = w.WriteRecordFromFile("", "data.bin", file, &sourceError); }, &ok);
    EXPECT_EQ(RecordOutcome::kSourceChanged, outcome);
    EXPECT_TRUE(ok) << "a source that fails must not fail the package";
    EXPECT_EQ("changed while it was read", sourceError);
    ASSERT_EQ(withoutRecord.size(), bytes.size());
    EXPECT_TRUE(withoutRecord == bytes) << "part of the changed record stayed";
  }
}

TEST(PackageWriter, RecordFromFileThatGivesFewerBytesThanItsSizeLeavesNoTrace) {
  // Kernel attribute files list a size of a page but give far fewer bytes,
  // without changing.
  const std::string shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  platform::SourceFile file;
  std::string sourceError;
  if (!file.Open(shortFile, &sourceError) || file.size() < 100)
    GTEST_SKIP() << "no file gives fewer bytes here";
  bool plainOk = false, ok = false;
  std::string withoutRecord = WriteAround([](PackageWriter&) {}, &plainOk);
  RecordOutcome outcome = RecordOutcome::kWritten;
  std::string bytes = WriteAround(
      [&](PackageWriter& w) { outcome = w.WriteRecordFromFile("", "enabled", file, &sourceError); }, &ok);
  EXPECT_EQ(RecordOutcome::kSourceFailed, outcome);
  EXPECT_TRUE(ok);
  EXPECT_EQ(0u, sourceError.find("gave ")) << sourceError;
  EXPECT_TRUE(withoutRecord == bytes) << "part of the short record stayed";
}

TEST(PackageWriter, RecordFromFileThatCannotBeWrittenFailsTheWriter) {
  testing_support::TestTree tree;
  tree.AddFileOfSize("big.bin", 300000);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(nullptr, stream);
  PackageWriter writer(stream);
  std::string sourceError;
  RecordOutcome outcome = RecordOutcome::kWritten;
  {
    auto limit = testing_support::LimitFileWrites(100000);
    if (!limit) {
      std::fclose(stream);
      GTEST_SKIP() << "this platform cannot make writes fail";
    }
    platform::SourceFile file;
    ASSERT_TRUE(file.Open(tree.Path("big.bin"), &sourceError)) << sourceError;
    outcome = writer.WriteRecordFromFile("", "big.bin", file, &sourceError);
  }
  std::fclose(stream);
  EXPECT_EQ(RecordOutcome::kWriteFailed, outcome);
  EXPECT_FALSE(writer.ok());
  EXPECT_FALSE(writer.error().empty());
  EXPECT_EQ("", sourceError);
}

TEST(PackageWriter, BatchedWriterGivesTheBytesOfTheUnbatchedOne) {
  using testing_support::HeaderBytes;
  using testing_support::RecordBytes;
  testing_support::TestTree tree;
  const std::string fromFile = PatternBytes(70000, 9);
  tree.AddFile("f.bin", fromFile);
  const std::string big = PatternBytes(3000, 4);
  const std::string expected = HeaderBytes("item.def", ".") + RecordBytes(".", "a.txt", "alpha") +
                               RecordBytes("d\\", "b.bin", PatternBytes(40, 1)) +
                               RecordBytes("d\\", "big.bin", big) + RecordBytes(".", "c.txt", "xyz") +
                               RecordBytes("e\\", "f.bin", fromFile) + RecordBytes(".", "last", "zz");
  struct BatchCase {
    size_t batch;
    int reserved;  // records that go straight into the batch
  };
  // None; smaller than most records (only c.txt and last fit); about one;
  // several; the build's own.
  const BatchCase cases[] = {{0, 0}, {16, 2}, {64, 4}, {4096, 4}, {1u << 20, 4}};
  for (const BatchCase& c : cases) {
    const size_t batch = c.batch;
    SCOPED_TRACE("batch " + std::to_string(batch));
    int reserved = 0;
    // As the walker does: straight into the batch where it takes the
    // record, through WriteRecord where not.
    auto put = [&](PackageWriter& w, std::string_view folder, std::string_view name, const std::string& data,
                   bool commit) {
      if (char* space = w.ReserveRecord(folder, name, data.size())) {
        ++reserved;
        std::memcpy(space, data.data(), data.size());
        if (commit) w.CommitRecord();
      } else if (commit) {
        w.WriteRecord(folder, name, data.data(), data.size());
      }
    };
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(nullptr, stream);
    PackageWriter writer(stream, batch);
    writer.WriteHeader({"item.def", "."});
    writer.WriteRecord("", "a.txt", "alpha", 5);
    put(writer, "d\\", "b.bin", PatternBytes(40, 1), true);
    put(writer, "d\\", "dropped", "never committed", false);
    writer.WriteRecord("d\\", "big.bin", big.data(), big.size());
    put(writer, "", "c.txt", "xyz", true);
    std::string sourceError;
    platform::SourceFile file;
    ASSERT_TRUE(file.Open(tree.Path("f.bin"), &sourceError)) << sourceError;
    EXPECT_EQ(RecordOutcome::kWritten, writer.WriteRecordFromFile("e\\", "f.bin", file, &sourceError));
    put(writer, "", "last", "zz", true);
    EXPECT_TRUE(writer.Flush()) << writer.error();
    std::string bytes = testing_support::ReadBackAndClose(stream);
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_TRUE(expected == bytes) << "the packages differ";
    EXPECT_EQ(c.reserved, reserved);
  }
}

}  // namespace
}  // namespace package
