#include "package/extract_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_paths.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

struct Extracted {
  ExtractResult result;
  std::vector<std::string> leftAlone;
};

Extracted Extract(const std::string& packagePath, const std::string& targetFolder, bool overwrite = false) {
  ExtractRequest request;
  request.packagePath = packagePath;
  request.targetFolder = targetFolder;
  request.overwrite = overwrite;
  request.codePage = 1252;
  Extracted extracted;
  extracted.result =
      ExtractPackage(request, [&](const std::string& path) { extracted.leftAlone.push_back(path); });
  return extracted;
}

bool HasText(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ExtractPackage, DuplicatesAndConflictsAreRefusedBeforeAnythingIsWritten) {
  const std::string header = HeaderBytes("a.txt", ".");
  const std::string first = RecordBytes(".", "first.txt", "one");
  struct Case {
    std::string records, reason;
  } const cases[] = {
      {RecordBytes("maps\\", "lake.bin", "a") + RecordBytes("maps\\", "lake.bin", "b"),
       "record 3 (maps\\lake.bin) repeats the path of record 2 (maps\\lake.bin)"},
      {RecordBytes(".", "Readme.txt", "a") + RecordBytes(".", "README.TXT", "b"),
       "record 3 (README.TXT) differs only in letter case from record 2 (Readme.txt)"},
      {RecordBytes("Maps\\", "x", "a") + RecordBytes("mAPS\\", "X", "b"), "differs only in letter case"},
      // Letters beyond ASCII meet as one file on Windows too (code page 1252).
      {RecordBytes(".", "\xE9t\xE9.txt", "a") + RecordBytes(".", "\xC9T\xC9.TXT", "b"),
       "record 3 (\xC3\x89T\xC3\x89.TXT) differs only in letter case from record 2 (\xC3\xA9t\xC3\xA9.txt)"},
      {RecordBytes("\xFF\\", "x", "a") + RecordBytes("\x9F\\", "X", "b"),
       "differs only in letter case"},  // ÿ Ÿ
      {RecordBytes("maps\\", "lake.bin", "a") + RecordBytes(".", "MAPS", "b"),
       "record 3 (MAPS) is a file where record 2 (maps\\lake.bin) needs a folder of that name"},
      {RecordBytes("a\\", "b", "a") + RecordBytes("a\\b\\c\\", "d", "b"),
       "record 3 (a\\b\\c\\d) needs a folder \"a\\b\" where record 2 (a\\b) is a file"},
      // Far apart, with other folders between.
      {RecordBytes("x\\", "one", "a") + RecordBytes("y\\", "two", "b") + RecordBytes("X\\", "ONE", "c"),
       "record 4 (X\\ONE) differs only in letter case from record 2 (x\\one)"},
  };
  TestTree tree;
  for (const Case& c : cases) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(c.reason);
      tree.AddFile("p.dat", header + first + c.records);
      Extracted extracted = Extract(tree.Path("p.dat"), tree.Path("target"), overwrite);
      EXPECT_EQ(ExtractOutcome::kRefused, extracted.result.outcome);
      EXPECT_TRUE(HasText(extracted.result.error, c.reason)) << extracted.result.error;
      EXPECT_FALSE(fs::exists(tree.Path("target")));
    }
  }
  // The same names in other folders, one folder met again later, and
  // letters that only look alike are fine.
  tree.AddFile("ok.dat", header + RecordBytes("a\\", "x", "1") + RecordBytes("b\\", "x", "2") +
                             RecordBytes("a\\", "y", "3") + RecordBytes("a\\b\\", "x", "4") +
                             RecordBytes(".", "\xE9.txt", "5") + RecordBytes(".", "\xE8.txt", "6"));
  Extracted fine = Extract(tree.Path("ok.dat"), tree.Path("target"));
  EXPECT_EQ(ExtractOutcome::kComplete, fine.result.outcome) << fine.result.error;
  EXPECT_EQ(6u, fine.result.filesWritten);
}

TEST(ExtractPackage, DefaultFolderMustBeAPlainNameThatIsNoLink) {
  TestTree tree;
  const std::string bytes = HeaderBytes("a.txt", ".") + RecordBytes(".", "a.txt", "aa");
  struct Case {
    std::string package, reason;
  } const cases[] = {
      {"...dat", "without \".dat\" is \"..\""},
      {"..dat", "is \".\""},
      {".dat", "is empty"},
      {"NUL.dat", "device name"},
      {"com1 .dat", "without \".dat\" ends in a space"},
      {"pkg.bin", "does not end in \".dat\""},
  };
  tree.AddFolder("work");
  ScopedWorkingDirectory cwd(tree.root() / "work");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    tree.AddFile("work/" + c.package, bytes);
    Extracted extracted = Extract(c.package, "");
    EXPECT_EQ(ExtractOutcome::kNoFolder, extracted.result.outcome);
    EXPECT_TRUE(HasText(extracted.result.error, c.reason)) << extracted.result.error;
    fs::remove(tree.root() / "work" / c.package);
  }
  EXPECT_EQ(std::vector<std::string>{}, testing_support::ListFolder(tree.root() / "work"));
  EXPECT_FALSE(fs::exists(tree.root() / "a.txt"));

  tree.AddFile("work/pkg.dat", bytes);
  tree.AddFolder("outside");
  if (testing_support::MakeSymbolicLink(tree.Path("outside"), tree.Path("work/pkg"))) {
    Extracted linked = Extract("pkg.dat", "");
    EXPECT_EQ(ExtractOutcome::kFailed, linked.result.outcome);
    EXPECT_TRUE(HasText(linked.result.error, "a link, which extract does not follow")) << linked.result.error;
    EXPECT_FALSE(fs::exists(tree.root() / "outside" / "a.txt"));
    // Named as DIR, a link is the user's own choice and is followed.
    Extracted named = Extract("pkg.dat", "pkg");
    EXPECT_EQ(ExtractOutcome::kComplete, named.result.outcome) << named.result.error;
    EXPECT_EQ("aa", ReadFileBytes(tree.root() / "outside" / "a.txt"));
    EXPECT_TRUE(testing_support::RemoveSymbolicLink(tree.Path("work/pkg")));
  }
  Extracted plain = Extract("pkg.dat", "");
  EXPECT_EQ(ExtractOutcome::kComplete, plain.result.outcome) << plain.result.error;
  EXPECT_EQ("pkg", plain.result.targetFolder);
  EXPECT_EQ("aa", ReadFileBytes(tree.root() / "work" / "pkg" / "a.txt"));
}

// A package whose first record replaces ok/last.txt and whose second is new.
void AddBigPackage(const TestTree& tree) {
  tree.AddFile("big.dat", HeaderBytes("a.txt", ".") +
                              RecordBytes("ok\\", "last.txt", std::string(1 << 20, 'n')) +
                              RecordBytes("ok\\", "new.txt", std::string(1 << 20, 'n')));
}

// What a failed write of big.dat must leave: the old file as it was and
// nothing else beside it.
void ExpectFailedWriteLeavesNoTrace(const TestTree& tree, const std::string& target,
                                    const std::string& reason) {
  for (bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "--force" : "new files only");
    Extracted extracted = Extract(tree.Path("big.dat"), target, overwrite);
    EXPECT_EQ(ExtractOutcome::kFailed, extracted.result.outcome);
    EXPECT_TRUE(HasText(extracted.result.error, reason)) << extracted.result.error;
    EXPECT_EQ("mine", ReadFileBytes(fs::path(target) / "ok" / "last.txt"));
    EXPECT_EQ(std::vector<std::string>{"last.txt"}, testing_support::ListFolder(fs::path(target) / "ok"));
  }
}

TEST(ExtractPackage, ForceOnAFullFileSystemLeavesTheOldFileAsItWas) {
  TestTree tree;
  tree.AddFolder("small");
  AddBigPackage(tree);
  // A small file system of its own where the test may make one: mount is
  // there and works for root on Linux; anywhere else the command fails.
  const std::string mount = "mount -t tmpfs -o size=256k tmpfs '" + tree.Path("small") + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root on Linux)";
  struct Unmount {
    std::string command;
    ~Unmount() { (void)std::system(command.c_str()); }
  } unmount{"umount '" + tree.Path("small") + "'"};
  tree.AddFile("small/ok/last.txt", "mine");
  ExpectFailedWriteLeavesNoTrace(tree, tree.Path("small"), "No space left on device");
}

TEST(ExtractPackage, FailedWriteThroughTheTestHookLeavesTheOldFileAsItWas) {
  TestTree tree;
  tree.AddFile("target/ok/last.txt", "mine");
  AddBigPackage(tree);
  auto limit = testing_support::LimitFileWrites(4096);
  if (!limit) GTEST_SKIP() << "this platform cannot make writes fail";
  ExpectFailedWriteLeavesNoTrace(tree, tree.Path("target"), "cannot write");
}

TEST(ExtractPackage, WhatStandsInTheWayIsNamedForWhatItIs) {
  TestTree tree;
  tree.AddFile("p.dat", HeaderBytes("a.txt", ".") + RecordBytes("sub\\", "f.txt", "1"));
  tree.AddFile("q.dat", HeaderBytes("a.txt", ".") + RecordBytes(".", "sub", "1"));
  tree.AddFile("file/sub", "a file where a folder goes");
  Extracted fileAsFolder = Extract(tree.Path("p.dat"), tree.Path("file"));
  EXPECT_EQ(ExtractOutcome::kFailed, fileAsFolder.result.outcome);
  EXPECT_TRUE(HasText(fileAsFolder.result.error, "sub")) << fileAsFolder.result.error;
  EXPECT_TRUE(HasText(fileAsFolder.result.error, "is a file")) << fileAsFolder.result.error;
  tree.AddFolder("folder/sub");
  for (bool overwrite : {false, true}) {
    Extracted folderAsFile = Extract(tree.Path("q.dat"), tree.Path("folder"), overwrite);
    EXPECT_EQ(ExtractOutcome::kFailed, folderAsFile.result.outcome);
    EXPECT_TRUE(HasText(folderAsFile.result.error, "sub: is a folder, not a file"))
        << folderAsFile.result.error;
  }
}

// A name the package holds but this file system cannot take is found while
// the package is checked, before any file is written: 200 euro signs are
// 200 bytes in code page 1252, 600 in UTF-8 (Linux takes 255 bytes),
// 200 characters on Windows (which takes 255); 256 letters fit neither.
TEST(ExtractPackage, NamesLongerThanTheFileSystemTakesAreRefusedBeforeWriting) {
  std::string euros;
  for (int i = 0; i < 200; ++i) euros += "\x80";
  const std::string euroText = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "\xE2\x82\xAC";
    return text;
  }();
  const std::string letters(256, 'a');
  struct Case {
    std::string records, name;  // name as UTF-8
  } const cases[] = {
      {RecordBytes(".", euros, "1"), euroText},
      {RecordBytes("maps\\" + euros + "\\", "x", "1"), euroText},
      {RecordBytes(".", letters, "1"), letters},
      {RecordBytes(letters.substr(0, 200) + "\\" + letters.substr(0, 56) + "x\\", "x", "1"), ""},
  };
  TestTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    // The first record fits anywhere: were it written, the refusal came late.
    tree.AddFile("long.dat", HeaderBytes("a.txt", ".") + RecordBytes(".", "first.txt", "1") + c.records);
    Extracted extracted = Extract(tree.Path("long.dat"), tree.Path("long"));
    const std::string why = platform::NameLengthFault(c.name);
    if (why.empty()) {
      // The plan lets it through. (Wine keeps a name in the host's file
      // system, whose own limit of 255 bytes may still refuse the write.)
      EXPECT_NE(ExtractOutcome::kRefused, extracted.result.outcome) << extracted.result.error;
    } else {
      EXPECT_EQ(ExtractOutcome::kRefused, extracted.result.outcome);
      EXPECT_TRUE(HasText(extracted.result.error, "record 2 (")) << extracted.result.error;
      EXPECT_TRUE(HasText(extracted.result.error, "\"" + c.name + "\" " + why)) << extracted.result.error;
      EXPECT_FALSE(fs::exists(tree.Path("long")));
    }
    testing_support::RemoveTree(tree.Path("long"));
  }
  EXPECT_NE("", platform::NameLengthFault(letters));
}

// A target folder whose path passes Windows' old limit of 260 characters
// is written into as any other, whether it exists or is made, as the build
// reads such folders; no message names a system call.
TEST(ExtractPackage, TargetFolderPastTheOldPathLimitIsWrittenInto) {
  TestTree tree;
  const std::vector<std::string> folders = {std::string(100, 'a'), std::string(100, 'b'),
                                            std::string(100, 'c')};
  tree.AddDeepFile(folders, "keep.txt", "x");
  const std::string deep = tree.Path(folders[0] + "/" + folders[1] + "/" + folders[2]);
  ASSERT_GE(deep.size(), 300u);
  tree.AddFile("p.dat", HeaderBytes("a.txt", ".") + RecordBytes(".", "a.txt", "one") +
                            RecordBytes("sub\\", "b.txt", "two"));
  for (const std::string& target : {deep, deep + platform::kPathSeparator + "new"}) {
    SCOPED_TRACE(target.size());
    Extracted first = Extract(tree.Path("p.dat"), target);
    EXPECT_EQ(ExtractOutcome::kComplete, first.result.outcome) << first.result.error;
    EXPECT_EQ(2u, first.result.filesWritten);
    // Read back through the same calls: both files are there now.
    Extracted again = Extract(tree.Path("p.dat"), target);
    EXPECT_EQ(ExtractOutcome::kSomeLeftAlone, again.result.outcome) << again.result.error;
    EXPECT_EQ(2u, again.leftAlone.size());
    EXPECT_FALSE(HasText(again.result.error + first.result.error, " failed")) << first.result.error;
  }
}

TEST(ExtractPackage, FifoInTheTargetIsNamedAsOne) {
  TestTree tree;
  tree.AddFile("p.dat",
               HeaderBytes("a.txt", ".") + RecordBytes(".", "pipe", "1") + RecordBytes("pipe2\\", "x", "2"));
  tree.AddFolder("target");
  const std::string command =
      "mkfifo '" + tree.Path("target/pipe") + "' '" + tree.Path("target/pipe2") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no FIFOs here";
  Extracted kept = Extract(tree.Path("p.dat"), tree.Path("target"));
  EXPECT_EQ(ExtractOutcome::kFailed, kept.result.outcome);
  EXPECT_EQ(std::vector<std::string>{tree.Path("target/") + "pipe: exists, as a FIFO"}, kept.leftAlone);
  EXPECT_TRUE(HasText(kept.result.error, "pipe2/: is a FIFO")) << kept.result.error;
  Extracted forced = Extract(tree.Path("p.dat"), tree.Path("target"), true);
  EXPECT_TRUE(HasText(forced.result.error, "pipe: is a FIFO, not a file")) << forced.result.error;
}

// Swaps target/maps for a link to outside/ and back while extract writes
// many files into maps\: whatever the timing, nothing may land outside.
TEST(ExtractPackage, FolderSwappedForALinkDuringExtractionLeadsNowhereElse) {
  TestTree tree;
  tree.AddFolder("outside");
  tree.AddFolder("target/maps");
  if (!testing_support::MakeSymbolicLink(tree.Path("outside"), tree.Path("target/probe"))) {
    GTEST_SKIP() << "this platform cannot make links here";
  }
  ASSERT_TRUE(testing_support::RemoveSymbolicLink(tree.Path("target/probe")));
  std::string bytes = HeaderBytes("a.txt", ".");
  for (int i = 0; i < 3000; ++i) {
    bytes += RecordBytes(i % 2 ? "maps\\" : "maps\\deep\\", "f" + std::to_string(i), std::string(100, 'x'));
  }
  tree.AddFile("p.dat", bytes);
  for (int trial = 0; trial < 8; ++trial) {
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      const fs::path maps = tree.root() / "target" / "maps", moved = tree.root() / "target" / "moved";
      std::error_code ignored;
      while (!done) {
        fs::rename(maps, moved, ignored);
        testing_support::MakeSymbolicLink(tree.Path("outside"), maps.string());
        std::this_thread::yield();
        testing_support::RemoveSymbolicLink(maps.string());
        fs::rename(moved, maps, ignored);
      }
    });
    Extracted extracted = Extract(tree.Path("p.dat"), tree.Path("target"), true);
    done = true;
    swapper.join();
    EXPECT_EQ(std::vector<std::string>{}, testing_support::ListFolder(tree.root() / "outside"))
        << "trial " << trial;
    testing_support::RemoveTree(tree.root() / "target");  // never through a link left in it
    tree.AddFolder("target/maps");
  }
}

// Folders 25 deep under each of `tops`: a record adds 26 paths, so
// counting a folder each time the records come back to it would pass
// extract's limit of 1,048,576 after some 40,300 records.
std::string DeepFolderLine(const std::string& top) {
  std::string line = top + "\\";
  for (int level = 1; level < 25; ++level) line += "ab\\";
  return line;
}

TEST(ExtractPackage, FoldersCountOnceWhateverTheRecordOrder) {
  // 42,000 files, the records going round 50 folders, and round 5,000 (more
  // than extract keeps in mind between records). The target is a file, so
  // that the writing pass stops at once: reaching it shows that the check
  // passed, without 42,000 files to create and remove.
  for (int folders : {50, 5000}) {
    SCOPED_TRACE(folders);
    TestTree tree;
    std::string bytes = HeaderBytes("a.txt", ".");
    for (int i = 0; i < 42000; ++i) {
      bytes += RecordBytes(DeepFolderLine("d" + std::to_string(i % folders)), "f" + std::to_string(i), "x");
    }
    tree.AddFile("p.dat", bytes);
    tree.AddFile("target", "a file");
    Extracted extracted = Extract(tree.Path("p.dat"), tree.Path("target"));
    EXPECT_EQ(ExtractOutcome::kFailed, extracted.result.outcome) << extracted.result.error;
    EXPECT_EQ(42000u, extracted.result.fileCount);
    EXPECT_TRUE(HasText(extracted.result.error, tree.Path("target"))) << extracted.result.error;
    EXPECT_EQ("a file", ReadFileBytes(tree.root() / "target"));
  }
}

TEST(ExtractPackage, MorePathsThanThePlanHoldsAreRefusedBeforeAnythingIsWritten) {
  // Each record a new top folder: 26 new paths a record, 1,048,580 in the
  // last one.
  TestTree tree;
  std::string bytes = HeaderBytes("a.txt", ".");
  for (int i = 0; i < 40330; ++i) bytes += RecordBytes(DeepFolderLine("d" + std::to_string(i)), "f", "x");
  tree.AddFile("p.dat", bytes);
  Extracted extracted = Extract(tree.Path("p.dat"), tree.Path("target"));
  EXPECT_EQ(ExtractOutcome::kRefused, extracted.result.outcome);
  EXPECT_TRUE(HasText(extracted.result.error, "record 40330 (d40329\\"));
  EXPECT_TRUE(HasText(extracted.result.error, "holds more than 1048576 files and folders"))
      << extracted.result.error;
  EXPECT_FALSE(fs::exists(tree.Path("target")));
}

}  // namespace
}  // namespace package
