/*
 * Runs the extract verb on packages made in two ways: one by a real build, to show that a round
 * trip gives back the same files, and the others put together byte by byte from HeaderBytes and
 * RecordBytes, to reach damage, unsafe names and links. The tests look at the exit code and
 * messages and then at the disk, because a refusal has to leave the target folder absent and files
 * outside it unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "platform/file_system.h"
#include "tests/test_build.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

// Every regular file below `folder`, by its path relative to it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // The iterator also yields folders, which the test below skips, so an empty folder makes no
  // difference between two maps.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keys use forward slashes on every platform, and the value is the file's whole content, so
    // comparing two maps compares names and bytes at once.
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).generic_string()] = ReadFileBytes(entry.path());
  }
  return files;
}

// Takes the generator by pointer so that its state moves on and successive files get different
// bytes.
std::string RandomBytes(std::mt19937* random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>((*random)() & 0xFF);
  return bytes;
}

TEST(ExtractCommand, BuildThenExtractReproducesEveryFile) {
  TestTree tree;
  // A fixed seed gives the same sizes and bytes on each run, so a failure can be repeated.
  std::mt19937 random(20261216);
  const char* const folders[] = {"", "maps/", "maps/deep lake/", "maps/deep lake/100% dark/", "50% off/"};
  // Spaces and percent signs are legal in file names, but the latter would be taken for
  // conversions if a path were used as a printf format.
  const char* const names[] = {"readme.txt", "a b.bin", "%s%d%n.dat", "x%20y z"};
  for (const char* folder : folders) {
    for (const char* name : names) {
      // Sizes run from 1 to 3000. Zero is kept out because a build passes over empty files, and
      // the extracted tree would then lack one.
      tree.AddFile(std::string("c/stuff/My Item/") + folder + name,
                   RandomBytes(&random, 1 + random() % 3000));
    }
  }
  // The length is given because the literal contains a zero byte, at which the string would
  // otherwise end after three characters. Newlines inside the content show that it is read by its
  // size and not by lines.
  tree.AddFile("c/stuff/My Item/maps/lines.txt", std::string("\n\r\n\0\n", 5));
  tree.AddFile("c/stuff/My Item/big.bin", RandomBytes(&random, 1 << 20));
  tree.AddFolder("out");
  // The build writes into the working directory, which is why the bare packageFileName is enough
  // to find the package below.
  ScopedWorkingDirectory cwd(tree.root() / "out");
  package::BuildResult built = testing_support::BuildFromPath(tree.Path("c/stuff/My Item/readme.txt"));
  ASSERT_EQ(package::BuildOutcome::kComplete, built.outcome) << built.statusText;

  const std::map<std::string, std::string> expected = FilesBelow(tree.Path("c/stuff/My Item"));
  // Five folders times four names make 20, plus lines.txt and big.bin. It guards against comparing
  // two trees that both lack files.
  ASSERT_EQ(22u, expected.size());
  VerbOutput named = RunVerb(RunExtract, {built.packageFileName, tree.Path("named")});
  EXPECT_EQ(kExitOk, named.exitCode) << named.err;
  uint64_t total = 0;
  for (const auto& file : expected) total += file.second.size();
  EXPECT_EQ("Extracted 22 of 22 files, " + base::SizeSummary(total) + ", into " + tree.Path("named") + "\n",
            named.out);
  EXPECT_EQ(expected, FilesBelow(tree.Path("named")));

  VerbOutput byDefault = RunVerb(RunExtract, {built.packageFileName});
  EXPECT_EQ(kExitOk, byDefault.exitCode) << byDefault.err;
  // Without DIR the folder is the package's name, combo_My Item.dat, less its ending, in the
  // working directory.
  EXPECT_EQ(expected, FilesBelow(tree.root() / "out" / "combo_My Item"));
}

// A package whose second record is `bad`, between two good ones.
std::string PackageWithBadRecord(const std::string& folderLine, const std::string& name) {
  // The good records on both sides matter: first.txt would already be on disk if records were
  // checked one at a time while being written.
  return HeaderBytes("a.txt", ".") + RecordBytes(".", "first.txt", "one") +
         RecordBytes(folderLine, name, "evil") + RecordBytes("ok\\", "last.txt", "three");
}

TEST(ExtractCommand, UnsafePathsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string folderLine, name, reason;
  } cases[] = {
      // A few rows that show the verb refuses what the reader refuses; the
      // rules themselves are the reader's table (package_reader_test.cc).
      {"\\tmp\\", "evil.txt", "absolute path"},
      {"ok\\..\\..\\", "evil.txt", "is \"..\""},
      {".", "nul.txt", "device name"},
      {"e\x01vil\\", "x.txt", "the byte 0x01"},
  };
  TestTree tree;
  for (const Case& c : cases) {
    tree.AddFile("bad.dat", PackageWithBadRecord(c.folderLine, c.name));
    VerbOutput result = RunVerb(RunExtract, {tree.Path("bad.dat"), tree.Path("target")});
    EXPECT_EQ(kExitFailed, result.exitCode) << c.folderLine << " / " << c.name;
    EXPECT_EQ("", result.out);
    const std::string recordText = tree.Path("bad.dat") + ": fault at byte ";
    EXPECT_NE(std::string::npos, result.err.find(recordText)) << result.err;
    // Records are counted from 1, so the bad one in the middle is number 2.
    EXPECT_NE(std::string::npos, result.err.find(": record 2 (")) << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.reason))
        << c.folderLine << " / " << c.name << ": " << result.err;
    EXPECT_NE(std::string::npos, result.err.find(": nothing extracted\n")) << result.err;
    // Even the folder itself must not be made. The rounds share this path, so one that created it
    // would make the later ones fail too.
    EXPECT_FALSE(fs::exists(tree.Path("target"))) << c.folderLine << " / " << c.name;
    // Where the second case would land if its path were followed: target/ok/../../evil.txt is
    // evil.txt beside the target folder.
    EXPECT_FALSE(fs::exists(tree.root() / "evil.txt"));
  }
}

TEST(ExtractCommand, DamagedOrForeignPackageWritesNothing) {
  const std::string good = HeaderBytes("a.txt", ".") + RecordBytes(".", "first.txt", "one");
  // The offsets follow from the lines of the added record: ".", with its newline, takes 2 bytes
  // and "second.txt" 11, so the size line starts at 13 and the content at 15. "nine" is faulted at
  // 13 as no number, and "short" at 15 because only five of nine bytes are there. In the third
  // case byte 4 is where the line without an end begins.
  struct Case {
    std::string bytes, message;
  } cases[] = {
      {good + ".\nsecond.txt\n9\nshort", "fault at byte " + std::to_string(good.size() + 15)},
      {good + ".\nsecond.txt\nnine\n", "fault at byte " + std::to_string(good.size() + 13)},
      {"msg\nno end", "fault at byte 4"},
      {"MSG\na\nb\nsd\n" + RecordBytes(".", "first.txt", "one"),
       "fault at byte 0: header line 1 is \"MSG\", not \"msg\": not a package"},
  };
  TestTree tree;
  for (const Case& c : cases) {
    tree.AddFile("bad.dat", c.bytes);
    VerbOutput result = RunVerb(RunExtract, {tree.Path("bad.dat"), tree.Path("target")});
    EXPECT_EQ(kExitFailed, result.exitCode);
    EXPECT_NE(std::string::npos, result.err.find(tree.Path("bad.dat") + ": " + c.message)) << result.err;
    EXPECT_FALSE(fs::exists(tree.Path("target"))) << c.message;
  }
  // A code page the platform does not have (or one that does not keep
  // ASCII) is named once.
  tree.AddFile("good.dat", good);
  for (const char* number : {"65000", "500"}) {
    VerbOutput result =
        RunVerb(RunExtract, {"--code-page", number, tree.Path("good.dat"), tree.Path("target")});
    EXPECT_EQ(kExitFailed, result.exitCode);
    EXPECT_EQ(0u, result.err.find(std::string("quorvel-pack: code page ") + number + " ")) << result.err;
    // The message starts with "quorvel-pack: ", 14 characters, so the first "code page" begins at
    // 14. A search from 20 passes over it and finds only a second one.
    EXPECT_EQ(std::string::npos, result.err.find("code page", 20)) << "named twice: " << result.err;
    EXPECT_FALSE(fs::exists(tree.Path("target")));
  }
}

TEST(ExtractCommand, ExistingFilesAreOverwrittenOnlyWithForce) {
  TestTree tree;
  tree.AddFile("p.dat", HeaderBytes("a.txt", ".") + RecordBytes(".", "first.txt", "one") +
                            RecordBytes("ok\\", "last.txt", "three"));
  // Already there before the first run, with content that differs from the record's "three", so it
  // can be told whether the file was replaced.
  tree.AddFile("target/ok/last.txt", "mine");
  VerbOutput kept = RunVerb(RunExtract, {tree.Path("p.dat"), tree.Path("target")});
  EXPECT_EQ(kExitWarnings, kept.exitCode);
  // Only first.txt is written, 3 bytes; the file that was kept counts in the 2 but not in the
  // bytes.
  EXPECT_EQ("Extracted 1 of 2 files, 3 bytes, into " + tree.Path("target") + "\n", kept.out);
  EXPECT_NE(std::string::npos, kept.err.find(tree.Path("target/ok/last.txt") + ": exists; left alone"))
      << kept.err;
  EXPECT_EQ("mine", ReadFileBytes(tree.Path("target/ok/last.txt")));
  EXPECT_EQ("one", ReadFileBytes(tree.Path("target/first.txt")));

  // By now both files exist, first.txt from the run above, so this run replaces two files and has
  // nothing left to warn about.
  VerbOutput forced = RunVerb(RunExtract, {"--force", tree.Path("p.dat"), tree.Path("target")});
  EXPECT_EQ(kExitOk, forced.exitCode) << forced.err;
  EXPECT_EQ("three", ReadFileBytes(tree.Path("target/ok/last.txt")));
  EXPECT_EQ("one", ReadFileBytes(tree.Path("target/first.txt")));
}

TEST(ExtractCommand, LinksInsideTheTargetAreNeverFollowed) {
  TestTree tree;
  tree.AddFile("outside/secret.txt", "keep");
  tree.AddFile("p.dat", HeaderBytes("a.txt", ".") + RecordBytes("maps\\", "lake.bin", "lake") +
                            RecordBytes(".", "secret.txt", "overwritten"));
  tree.AddFolder("target");
  // One link stands for a folder on the way to a file, the other for the file itself. Where either
  // cannot be made the test is skipped, as this depends on the platform and its settings.
  if (!testing_support::MakeSymbolicLink(tree.Path("outside"), tree.Path("target/maps")) ||
      !testing_support::MakeSymbolicLink(tree.Path("outside/secret.txt"), tree.Path("target/secret.txt"))) {
    GTEST_SKIP() << "this platform cannot make links here";
  }
  // A linked folder stops the run with and without --force, since the flag concerns existing files
  // only.
  for (bool force : {false, true}) {
    VerbOutput result = force ? RunVerb(RunExtract, {tree.Path("p.dat"), tree.Path("target"), "--force"})
                              : RunVerb(RunExtract, {tree.Path("p.dat"), tree.Path("target")});
    EXPECT_EQ(kExitFailed, result.exitCode);
    EXPECT_NE(std::string::npos, result.err.find(std::string("maps") + platform::kPathSeparator +
                                                 ": is a link, which extract does not follow"))
        << result.err;
    // If the link were followed, the record maps\lake.bin would end up here.
    EXPECT_FALSE(fs::exists(tree.Path("outside/lake.bin")));
  }
  // With the folder link gone, the runs below get past maps and come to the link in the place of
  // secret.txt.
  ASSERT_TRUE(testing_support::RemoveSymbolicLink(tree.Path("target/maps")));
  VerbOutput kept = RunVerb(RunExtract, {tree.Path("p.dat"), tree.Path("target")});
  // Without --force the link is treated like an existing file and left alone, a warning, while
  // lake.bin goes into a real folder. With --force the same link becomes a failure.
  EXPECT_EQ(kExitWarnings, kept.exitCode) << kept.err;
  EXPECT_EQ("lake", ReadFileBytes(tree.Path("target/maps/lake.bin")));
  VerbOutput forced = RunVerb(RunExtract, {tree.Path("p.dat"), tree.Path("target"), "--force"});
  EXPECT_EQ(kExitFailed, forced.exitCode);
  EXPECT_NE(std::string::npos, forced.err.find("secret.txt: is a link, which extract does not follow"))
      << forced.err;
  EXPECT_EQ("keep", ReadFileBytes(tree.Path("outside/secret.txt")));
  // The link has to survive as a link, neither written through nor replaced by a plain file.
  EXPECT_TRUE(testing_support::IsSymbolicLink(tree.Path("target/secret.txt")));
}

// A hard link cannot be recognised as a link by its path. Both names share one content, so writing
// into the target's file would also change the one outside.
TEST(ExtractCommand, ForceLeavesAFileWithOtherNamesAlone) {
  TestTree tree;
  tree.AddFile("outside/shared.txt", "keep");
  tree.AddFile("p.dat", HeaderBytes("a.txt", ".") + RecordBytes(".", "shared.txt", "overwritten"));
  tree.AddFolder("target");
  std::error_code failed;
  // This overload reports through the error code instead of throwing, so a file system without
  // hard links leads to a skip.
  fs::create_hard_link(tree.Path("outside/shared.txt"), tree.Path("target/shared.txt"), failed);
  if (failed) GTEST_SKIP() << "this platform cannot make hard links here: " << failed.message();
  VerbOutput forced = RunVerb(RunExtract, {"--force", tree.Path("p.dat"), tree.Path("target")});
  EXPECT_EQ(kExitFailed, forced.exitCode);
  EXPECT_NE(std::string::npos, forced.err.find("shared.txt: has other names (hard links)")) << forced.err;
  EXPECT_EQ("keep", ReadFileBytes(tree.Path("outside/shared.txt")));
  EXPECT_EQ("keep", ReadFileBytes(tree.Path("target/shared.txt")));
}

TEST(ExtractCommand, DefaultFolderIsThePackageNameWithoutDat) {
  TestTree tree;
  // The ending is in capitals, so the run below shows that ".dat" is cut off whatever its letter
  // case.
  tree.AddFile("fish_Pike.DAT", HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "pike"));
  tree.AddFile("pike.pkg", HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "pike"));
  ScopedWorkingDirectory cwd(tree.root());
  VerbOutput byDefault = RunVerb(RunExtract, {tree.Path("fish_Pike.DAT")});
  EXPECT_EQ(kExitOk, byDefault.exitCode) << byDefault.err;
  EXPECT_EQ("pike", ReadFileBytes(tree.root() / "fish_Pike" / "fish.def"));

  VerbOutput noDat = RunVerb(RunExtract, {"pike.pkg"});
  EXPECT_EQ(kExitFailed, noDat.exitCode);
  // Position 0 means the error comes first, and the usage text follows directly on the next line.
  EXPECT_EQ(
      0u, noDat.err.find("quorvel-pack: pike.pkg does not end in \".dat\": name the folder to extract into\n"
                         "usage: quorvel-pack extract"))
      << noDat.err;
  // The name is not shortened at ".pkg" to make up a folder.
  EXPECT_FALSE(fs::exists(tree.root() / "pike"));
}

}  // namespace
}  // namespace cli
