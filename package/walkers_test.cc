#include "package/walkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

// Path limits count UTF-16 units on Windows, bytes elsewhere.
const std::string kLengthUnit = platform::kPathSeparator == '\\' ? " characters" : " bytes";

using testing_support::RecordBytes;
using testing_support::TestTree;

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

TEST(PackageSink, RecordFromFileHasTheBytesOfTheRecordFromMemory) {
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
        [&](PackageWriter& w) {
          outcome = PackageSink(w).WriteRecordFromFile("maps\\", "data.bin", file, &sourceError);
        },
        &fromFileOk);
    EXPECT_TRUE(fromMemoryOk && fromFileOk);
    EXPECT_EQ(RecordOutcome::kWritten, outcome) << sourceError;
    ASSERT_EQ(fromMemory.size(), fromFile.size());
    EXPECT_TRUE(fromMemory == fromFile) << "the packages differ";
  }
}

TEST(PackageSink, RecordFromFileChangedDuringTheCopyLeavesNoTrace) {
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
        [&](PackageWriter& w) {
          outcome = PackageSink(w).WriteRecordFromFile("", "data.bin", file, &sourceError);
        },
        &ok);
    EXPECT_EQ(RecordOutcome::kSourceChanged, outcome);
    EXPECT_TRUE(ok) << "a source that fails must not fail the package";
    EXPECT_EQ("changed while it was read", sourceError);
    ASSERT_EQ(withoutRecord.size(), bytes.size());
    EXPECT_TRUE(withoutRecord == bytes) << "part of the changed record stayed";
  }
}

TEST(PackageSink, RecordFromFileThatGivesFewerBytesThanItsSizeLeavesNoTrace) {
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
      [&](PackageWriter& w) {
        outcome = PackageSink(w).WriteRecordFromFile("", "enabled", file, &sourceError);
      },
      &ok);
  EXPECT_EQ(RecordOutcome::kSourceFailed, outcome);
  EXPECT_TRUE(ok);
  EXPECT_EQ(0u, sourceError.find("gave ")) << sourceError;
  EXPECT_TRUE(withoutRecord == bytes) << "part of the short record stayed";
}

TEST(PackageSink, RecordFromFileThatCannotBeWrittenFailsTheWriter) {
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
    outcome = PackageSink(writer).WriteRecordFromFile("", "big.bin", file, &sourceError);
  }
  std::fclose(stream);
  EXPECT_EQ(RecordOutcome::kWriteFailed, outcome);
  EXPECT_FALSE(writer.ok());
  EXPECT_FALSE(writer.error().empty());
  EXPECT_EQ("", sourceError);
}

struct WalkOutput {
  std::string records;  // the bytes the walk appended
  std::vector<std::string> leftOut;
  std::string rootProblem;
};

const platform::CodePage& Windows1252() {
  static const platform::CodePage page = [] {
    platform::CodePage p;
    std::string error;
    EXPECT_TRUE(p.Open(1252, &error)) << error;
    return p;
  }();
  return page;
}

template <typename Walk>
WalkOutput RunWalk(Walk walk, size_t batch = 0) {
  std::FILE* stream = std::tmpfile();
  PackageWriter writer(stream, batch);
  PackageSink sink(writer);
  WalkContext context(sink, Windows1252());
  walk(context);
  EXPECT_TRUE(writer.Flush()) << writer.error();
  WalkOutput out;
  out.records = testing_support::ReadBackAndClose(stream);
  out.leftOut = context.leftOut;
  out.rootProblem = context.rootProblem;
  return out;
}

WalkOutput WalkFolder(const std::string& root, size_t batch = 0) {
  return RunWalk([&](WalkContext& c) { WriteFolderRecords(root, c, ""); }, batch);
}

WalkOutput WalkMatch(const std::string& path) {
  return RunWalk([&](WalkContext& c) { WriteMatchRecords(path, c, ""); });
}

// Adds one file per size to `folder`, each with bytes of its own, named
// <prefix>0.bin, <prefix>1.bin, ... (at most ten, so that listing order is
// this order), and returns their records.
std::string AddPatternFiles(const TestTree& tree, const std::string& folder, const std::string& prefix,
                            const std::vector<uint64_t>& sizes) {
  std::string records;
  for (size_t index = 0; index < sizes.size(); ++index) {
    std::string content(static_cast<size_t>(sizes[index]), '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + index * 7 + (i >> 8));
    const std::string name = prefix + std::to_string(index) + ".bin";
    tree.AddFile(folder + "/" + name, content);
    records += RecordBytes(folder + "\\", name, content);
  }
  return records;
}

TEST(WriteFolderRecords, PacksTheTreeDepthFirstInPackageOrder) {
  TestTree tree;
  tree.AddFile("readme.txt", "hello");
  tree.AddFile("maps/lake.bin", "LKB");
  tree.AddFile("maps/deep/c.dat", "cd");
  tree.AddFile("a", "four");
  tree.AddFile("empty.txt", "");
  tree.AddFile("x/y.txt", "123456789");
  tree.AddFile("zz/ab", "two-byte name");
  tree.AddFolder("maps/empty folder");
  WalkOutput out = WalkFolder(tree.Path("", true));
  // "a" and "x" have one-byte names: neither packed nor entered.
  EXPECT_EQ(RecordBytes("maps\\deep\\", "c.dat", "cd") + RecordBytes("maps\\", "lake.bin", "LKB") +
                RecordBytes(".", "readme.txt", "hello") + RecordBytes("zz\\", "ab", "two-byte name"),
            out.records);
  EXPECT_TRUE(out.leftOut.empty());
}

TEST(WriteFolderRecords, RecordOfReadmeIsByteExact) {
  TestTree tree;
  tree.AddFile("readme.txt", "HELLO");
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_EQ(std::string("\x2E\x0A"
                        "readme.txt\x0A"
                        "\x35\x0A"
                        "HELLO"),
            out.records);
}

TEST(WriteFolderRecords, CopiesDataUnchangedWhateverItHolds) {
  TestTree tree;
  const std::string binary("line\nfeed\r\n\0zero\xFF", 18);
  tree.AddFile("bin.dat", binary);
  tree.AddFile("100%s %d.txt", "%s");
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_EQ(RecordBytes(".", "100%s %d.txt", "%s") + RecordBytes(".", "bin.dat", binary), out.records);
}

TEST(WriteFolderRecords, HiddenAndSystemFilesArePackedLikeAnyOther) {
  TestTree tree;
  tree.AddFile(".hidden", "dot");
  tree.AddFile("sys/marked.bin", "marks");
  if (!testing_support::MarkHiddenAndSystem(tree.Path("sys/marked.bin")) ||
      !testing_support::MarkHiddenAndSystem(tree.Path("sys"))) {
    GTEST_SKIP() << "no hidden and system marks here (a leading dot is only a naming habit)";
  }
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_EQ(RecordBytes(".", ".hidden", "dot") + RecordBytes("sys\\", "marked.bin", "marks"), out.records);
  EXPECT_TRUE(out.leftOut.empty());
}

TEST(WriteFolderRecords, EmptyOrMissingRootGivesNoRecord) {
  TestTree tree;
  tree.AddFile("only/empty", "");
  tree.AddFolder("only/sub");
  EXPECT_EQ("", WalkFolder(tree.Path("only", true)).records);
  EXPECT_TRUE(WalkFolder(tree.Path("only", true)).leftOut.empty());

  // A root that cannot be listed is the walk's own problem, for the build
  // to refuse; a sub-folder that cannot be listed is left out.
  WalkOutput missing = WalkFolder(tree.Path("missing", true));
  EXPECT_EQ("", missing.records);
  EXPECT_TRUE(missing.leftOut.empty());
  EXPECT_EQ(0u, missing.rootProblem.find("cannot be read: ")) << missing.rootProblem;
}

TEST(WriteFolderRecords, FileOfTheSizeLimitIsPackedWholeAndLargerIsLeftOut) {
  TestTree tree;
  tree.AddFileOfSize("big/exact.bin", kMaxFileSize);
  tree.AddFileOfSize("big/over.bin", kMaxFileSize + 1);
  tree.AddFile("big/zz.txt", "after");
  WalkOutput out = WalkFolder(tree.Path("big", true));
  const std::string head = ".\nexact.bin\n20000000\n";
  ASSERT_EQ(head.size() + kMaxFileSize + RecordBytes(".", "zz.txt", "after").size(), out.records.size());
  EXPECT_EQ(head, out.records.substr(0, head.size()));
  EXPECT_EQ(testing_support::ReadFileBytes(tree.Path("big/exact.bin")),
            out.records.substr(head.size(), kMaxFileSize));
  EXPECT_EQ(RecordBytes(".", "zz.txt", "after"), out.records.substr(head.size() + kMaxFileSize));
  ASSERT_EQ(1u, out.leftOut.size());
  EXPECT_NE(std::string::npos, out.leftOut[0].find("over.bin")) << out.leftOut[0];
}

TEST(WriteFolderRecords, FilesEitherSideOfTheDirectCopySizePackTheSameBytes) {
  // Below the size a file is read whole and buffered; from it on it is
  // copied straight into the package. The records must not tell.
  TestTree tree;
  std::string expected = AddPatternFiles(tree, "sub", "f",
                                         {kDirectCopyMinimumSize - 1, kDirectCopyMinimumSize,
                                          kDirectCopyMinimumSize + 1, 5 * kDirectCopyMinimumSize + 3});
  tree.AddFile("sub/zz.txt", "small after large");
  expected += RecordBytes("sub\\", "zz.txt", "small after large");
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_TRUE(out.leftOut.empty());
  ASSERT_EQ(expected.size(), out.records.size());
  EXPECT_TRUE(expected == out.records) << "the records differ";

  WalkOutput match = WalkMatch(tree.Path("sub/f3.bin"));
  EXPECT_TRUE(match.leftOut.empty());
  EXPECT_TRUE(RecordBytes(".", "f3.bin", testing_support::ReadFileBytes(tree.Path("sub/f3.bin"))) ==
              match.records)
      << "the record of the matched file differs";
}

TEST(WriteFolderRecords, FilesReadStraightIntoTheBatchPackTheSameRecords) {
  // Batches smaller than a record, about one record, several and the
  // build's own: the records may not depend on where a batch ends.
  TestTree tree;
  std::string expected = AddPatternFiles(
      tree, "deep", "r", {1, 100, 5000, kDirectCopyMinimumSize - 1, kDirectCopyMinimumSize + 5, 7});
  tree.AddFile("top.txt", "top level");
  expected += RecordBytes(".", "top.txt", "top level");
  tree.AddFile("empty.txt", "");
  for (size_t batch : {size_t{0}, size_t{16}, size_t{4096}, size_t{100000}, size_t{1} << 20}) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    WalkOutput out = WalkFolder(tree.Path("", true), batch);
    EXPECT_TRUE(out.leftOut.empty());
    ASSERT_EQ(expected.size(), out.records.size());
    EXPECT_TRUE(expected == out.records) << "the records differ";
  }
}

TEST(WriteFolderRecords, ShortReadYieldsNoRecordAndIsReportedWhateverTheBatch) {
  // Kernel attribute files list a size of a page but give far fewer bytes.
  // Batch 0 is the walk without a batch; the records either side must not
  // carry a trace of the file.
  const std::string shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  TestTree tree;
  tree.AddFile("a1.txt", "before");
  tree.AddFile("zz.txt", "after");
  if (!testing_support::MakeSymbolicLink(shortFile, tree.Path("short.txt")) ||
      testing_support::ReadFileBytes(shortFile).empty()) {
    GTEST_SKIP() << "no file here lists more bytes than it gives";
  }
  for (size_t batch : {size_t{0}, size_t{8192}, size_t{1} << 20}) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    WalkOutput out = WalkFolder(tree.Path("", true), batch);
    EXPECT_EQ(RecordBytes(".", "a1.txt", "before") + RecordBytes(".", "zz.txt", "after"), out.records);
    ASSERT_EQ(1u, out.leftOut.size());
    EXPECT_NE(std::string::npos, out.leftOut[0].find("short.txt")) << out.leftOut[0];
  }
}

TEST(WriteFolderRecords, UnreadableFileYieldsNoRecordAndIsReported) {
  TestTree tree;
  tree.AddFile("locked.txt", "secret");
  tree.AddFile("open.txt", "fine");
  auto lock = testing_support::MakeUnreadable(tree.Path("locked.txt"));
  if (!lock) GTEST_SKIP() << "this platform and user can read every file";
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_EQ(RecordBytes(".", "open.txt", "fine"), out.records);
  ASSERT_EQ(1u, out.leftOut.size());
  EXPECT_NE(std::string::npos, out.leftOut[0].find("locked.txt")) << out.leftOut[0];
}

TEST(WriteFolderRecords, LinkToAFolderIsReportedNotFollowed) {
  TestTree tree;
  tree.AddFile("item/real/f.txt", "data");
  if (!testing_support::MakeSymbolicLink(tree.Path("item"), tree.Path("item/loop"))) {
    GTEST_SKIP() << "no symbolic links here";
  }
  WalkOutput out = WalkFolder(tree.Path("item", true));
  EXPECT_EQ(RecordBytes("real\\", "f.txt", "data"), out.records);
  ASSERT_EQ(1u, out.leftOut.size());
  EXPECT_NE(std::string::npos, out.leftOut[0].find("loop")) << out.leftOut[0];
}

// A folder line holds at most 259 bytes, whatever the platform's paths
// allow: a folder deeper than that is left out and named, its siblings are
// packed.
TEST(WriteFolderRecords, FolderLineBeyondTheLimitIsLeftOut) {
  const std::string a(120, 'a'), b(120, 'b'), c(30, 'c');
  if (platform::kMaxRootLength < 600) GTEST_SKIP() << "the path limit comes first here";
  TestTree tree;
  tree.AddFile(a + "/" + b + "/fits.txt", "fits");            // "a..\b..\": 242 bytes
  tree.AddFile(a + "/" + b + "/" + c + "/deep.txt", "deep");  // 273 bytes
  WalkOutput out = WalkFolder(tree.Path("", true));
  EXPECT_EQ(RecordBytes(a + "\\" + b + "\\", "fits.txt", "fits"), out.records);
  ASSERT_EQ(1u, out.leftOut.size());
  EXPECT_NE(std::string::npos, out.leftOut[0].find(c + std::string(1, platform::kPathSeparator) +
                                                   ": folder line longer than 259 bytes"))
      << out.leftOut[0];
}

// Paths longer than the platform takes, below an item folder whose own
// path is just within the limit: a folder whose root would pass the root
// limit and a file whose path would pass the path limit are left out and
// named; a short name beside them is packed. The tree is made relative to
// ever deeper working directories, since its whole paths are too long for
// the calls that make it.
TEST(WriteFolderRecords, PathsBeyondThePlatformLimitAreLeftOut) {
  if (platform::kMaxPathLength < 1000) GTEST_SKIP() << "paths this long cannot be made here to test with";
  // Windows takes 32,767 units, more than the host of wine does.
  if (platform::kMaxPathLength > 8192)
    GTEST_SKIP() << "the platform's limit lies past what the disk takes here";
  TestTree tree;
  const std::string separator(1, platform::kPathSeparator);
  std::string root = tree.Path("", true);
  std::vector<std::unique_ptr<testing_support::ScopedWorkingDirectory>> cwd;
  cwd.push_back(std::make_unique<testing_support::ScopedWorkingDirectory>(tree.root()));
  while (root.size() + 2 * 201 < platform::kMaxRootLength) {
    const std::string step(200, 's');
    std::filesystem::create_directory(step);
    cwd.push_back(std::make_unique<testing_support::ScopedWorkingDirectory>(step));
    root += step + separator;
  }
  const std::string longName(250, 'n');
  std::filesystem::create_directory(longName);
  std::ofstream(longName + "/inner.txt") << "inner";
  std::ofstream(longName + ".txt") << "long";
  std::ofstream("ok.txt") << "fine";
  testing_support::BackDate("ok.txt");
  ASSERT_GT(root.size() + longName.size() + 1, platform::kMaxRootLength);
  ASSERT_LE(root.size(), platform::kMaxRootLength);

  WalkOutput out = WalkFolder(root);
  // Innermost first, so that the working directory ends where it began.
  while (!cwd.empty()) cwd.pop_back();
  EXPECT_EQ("", out.rootProblem);
  EXPECT_EQ(RecordBytes(".", "ok.txt", "fine"), out.records);
  ASSERT_EQ(2u, out.leftOut.size());
  EXPECT_NE(std::string::npos, out.leftOut[0].find(longName + separator + ": path longer than " +
                                                   std::to_string(platform::kMaxRootLength) + kLengthUnit))
      << out.leftOut[0];
  EXPECT_NE(std::string::npos, out.leftOut[1].find(longName + ".txt: path longer than " +
                                                   std::to_string(platform::kMaxPathLength) + kLengthUnit))
      << out.leftOut[1];
}

// A file that a writer rewrites all the time, one version over the other,
// small enough to be read whole and large enough to be copied straight:
// no record ever mixes two versions, and since the writer never stops, the
// file is left out and named. The file beside it is packed. A writer that
// the machine held still for most of the time stamp granularity was not
// writing all the time; such a run proves nothing and is run again.
TEST(WriteFolderRecords, FileWrittenWhileItIsReadIsNeverPackedTorn) {
  using Clock = std::chrono::steady_clock;
  // Below the 50 ms granularity by more than a clock tick.
  constexpr auto kLongestPause = std::chrono::milliseconds(40);
  int unproven = 0;
  for (size_t size : {size_t{4000}, size_t{3 * kDirectCopyMinimumSize}}) {
    SCOPED_TRACE(size);
    bool proven = false;
    for (int run = 0; run < 10 && !proven; ++run) {
      TestTree tree;
      tree.AddFile("item/busy.bin", std::string(size, 'a'));
      tree.AddFile("item/calm.txt", "calm");
      std::atomic<bool> stop{false};
      std::atomic<int> turns{0};
      Clock::duration longestPause{};
      std::thread writer([&] {
        std::FILE* file = std::fopen(tree.Path("item/busy.bin").c_str(), "r+b");
        if (!file) return;
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::string versions[2] = {std::string(size, 'a'), std::string(size, 'b')};
        Clock::time_point last = Clock::now();
        for (int turn = 0; !stop.load(); ++turn) {
          // In two halves, so that a read between them sees both versions.
          const std::string& next = versions[turn & 1];
          std::fseek(file, 0, SEEK_SET);
          std::fwrite(next.data(), 1, size / 2, file);
          Clock::time_point half = Clock::now();
          std::fwrite(next.data() + size / 2, 1, size - size / 2, file);
          Clock::time_point now = Clock::now();
          if (turns.load() >= 2) longestPause = std::max({longestPause, half - last, now - half});
          last = now;
          ++turns;
        }
        std::fclose(file);
      });
      // The writer is busy before the walk begins.
      while (turns.load() < 2) std::this_thread::yield();
      WalkOutput out = WalkFolder(tree.Path("item", true));
      stop = true;
      writer.join();
      ASSERT_GE(turns.load(), 2) << "the writer could not open the file";
      if (longestPause >= kLongestPause) continue;
      proven = true;

      const std::string header = "busy.bin\n" + std::to_string(size) + "\n";
      size_t at = out.records.find(header);
      if (at != std::string::npos) {
        std::string data = out.records.substr(at + header.size(), size);
        EXPECT_TRUE(data == std::string(size, 'a') || data == std::string(size, 'b')) << "a torn record";
      }
      EXPECT_EQ(RecordBytes(".", "calm.txt", "calm"), out.records);
      ASSERT_EQ(1u, out.leftOut.size());
      // Caught by its time stamp, or (when the writer lagged) by a change.
      const std::string named = tree.Path("item", true) + "busy.bin: ";
      EXPECT_TRUE(out.leftOut[0] == named + "was being written while it was read (3 tries)" ||
                  out.leftOut[0] == named + "changed while it was read (3 tries)")
          << out.leftOut[0];
    }
    unproven += proven ? 0 : 1;
  }
  if (unproven > 0) GTEST_SKIP() << "the machine never let the writer write without a long pause";
}

// A file written this very second on a file system of whole seconds waits
// up to 2 s before it is read; a stop requested meanwhile ends the wait at
// once, and the file is not packed.
TEST(WriteFolderRecords, AStopEndsTheWaitForAFileToSettle) {
  TestTree tree;
  const std::string path = tree.Path("item/fresh.bin");
  tree.AddFile("item/fresh.bin", "just written");
  namespace fs = std::filesystem;
  fs::last_write_time(fs::u8path(path),
                      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()));
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  WalkOutput out = RunWalk([&](WalkContext& c) {
    c.cancel = &stop;
    WriteFolderRecords(tree.Path("item", true), c, "");
  });
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_EQ("", out.records);
  EXPECT_TRUE(out.leftOut.empty());
  // Well below the wait itself, however busy the machine.
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST(WriteMatchRecords, PacksTheOneFileThePathNames) {
  TestTree tree;
  tree.AddFile("s/splash.wav", "RIFF....");
  tree.AddFile("s/a", "1");
  tree.AddFile("s/empty.wav", "");
  tree.AddFolder("s/folder.wav");
  EXPECT_EQ(RecordBytes(".", "splash.wav", "RIFF...."), WalkMatch(tree.Path("s/splash.wav")).records);

  // A path that names no file worth packing is the walk's own problem: a
  // sound package without its sound is no package.
  const struct {
    const char* path;
    const char* problem;
  } nothing[] = {
      {"s/a", "has a name of one character, which is never packed"},
      {"s/empty.wav", "is empty"},
      {"s/folder.wav", "is a folder, not a file"},
      {"s/none.wav", "cannot be read: "},
  };
  for (const auto& c : nothing) {
    SCOPED_TRACE(c.path);
    WalkOutput out = WalkMatch(tree.Path(c.path));
    EXPECT_EQ("", out.records);
    EXPECT_TRUE(out.leftOut.empty());
    EXPECT_EQ(0u, out.rootProblem.find(c.problem)) << out.rootProblem;
  }
}

TEST(WriteFolderRecords, SkipsAnExcludedFileByIdentityNotByName) {
  TestTree tree;
  tree.AddFile("item/out.dat", "the package");
  tree.AddFile("item/sub/out.dat", "same name, other file");
  platform::FileIdentity identity;
  ASSERT_TRUE(platform::IdentifyFile(tree.Path("item/out.dat"), &identity));
  WalkOutput out = RunWalk([&](WalkContext& c) {
    c.excluded.push_back(identity);
    WriteFolderRecords(tree.Path("item", true), c, "");
  });
  EXPECT_EQ(RecordBytes("sub\\", "out.dat", "same name, other file"), out.records);
}

}  // namespace
}  // namespace package
