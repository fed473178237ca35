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

TEST(PackageWriter, BatchedWriterGivesTheBytesOfTheUnbatchedOne) {
  using testing_support::HeaderBytes;
  using testing_support::RecordBytes;
  const std::string fromFile = PatternBytes(70000, 9);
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
    // As a copy from a file does: the lines, then the data straight into
    // the stream.
    EXPECT_EQ(PackageWriter::Copy::kWhole,
              writer.WriteCopiedRecord("e\\", "f.bin", fromFile.size(), [&](std::FILE* to, std::string*) {
                return std::fwrite(fromFile.data(), 1, fromFile.size(), to) == fromFile.size()
                           ? PackageWriter::Copy::kWhole
                           : PackageWriter::Copy::kWriteFailed;
              }));
    // A copy that is not to stay leaves nothing of its record.
    EXPECT_EQ(PackageWriter::Copy::kDiscard,
              writer.WriteCopiedRecord("e\\", "gone.bin", 4, [&](std::FILE* to, std::string*) {
                std::fwrite("half", 1, 2, to);
                return PackageWriter::Copy::kDiscard;
              }));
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
