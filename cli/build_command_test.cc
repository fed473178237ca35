/*
 * Runs the build verb in-process through RunBuild and checks its exit status, the text on both
 * output streams and the packages it leaves on disk. Each test lays out its own TestTree of item
 * folders, so none depends on another's files. Packages go to the folder given with -o or, without
 * it, to the working directory that ScopedWorkingDirectory sets. Expected package bytes are either
 * put together from HeaderBytes and RecordBytes or taken from a build of the same item alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "platform/file_system.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

VerbOutput RunBuildVerb(std::vector<std::string> args) { return RunVerb(RunBuild, std::move(args)); }

TEST(BuildCommand, ExitCodeTellsCompleteIncompleteAndFailed) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  // One byte over the limit of 20000000 that the left-out message names; x.txt stays packable, so
  // the package is written with one item missing and the status is 1.
  tree.AddFileOfSize("c/food/Bread/huge.bin", 20000001);
  tree.AddFile("c/food/Bread/x.txt", "x");
  tree.AddFolder("out");
  ScopedWorkingDirectory cwd(tree.root() / "out");

  VerbOutput complete = RunBuildVerb({tree.Path("c/fish/Pike/fish.def")});
  EXPECT_EQ(kExitOk, complete.exitCode);
  EXPECT_EQ("Created package fish_Pike.dat\n", complete.out);
  EXPECT_EQ("", complete.err);

  VerbOutput incomplete = RunBuildVerb({tree.Path("c/food/Bread/x.txt")});
  EXPECT_EQ(kExitWarnings, incomplete.exitCode);
  EXPECT_EQ("Left out 1 item from package food_Bread.dat\n", incomplete.out);
  EXPECT_NE(std::string::npos, incomplete.err.find("huge.bin")) << incomplete.err;

  // A file in the root names no item folder. (On Windows "/x" reads as an
  // option.)
  VerbOutput refused = RunBuildVerb({std::string(1, platform::kPathSeparator) + "outing.def"});
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("select a file inside the item folder")) << refused.err;
}

TEST(BuildCommand, OptionsMayFollowThePathAndTakeAnEqualsSign) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/\xC5\x81odz.txt", "STROKE-L");  // Łodz.txt, in code page 1250 only
  tree.AddFolder("out");
  ScopedWorkingDirectory cwd(tree.root() / "out");
  const std::string source = tree.Path("c/fish/Pike/\xC5\x81odz.txt");
  // The default code page cannot hold Ł, so a created package shows that the option was read in
  // each position. Taken as octal, 01250 would be 680.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{source, "--code-page", "1250"},
                                             {"--code-page=1250", source},
                                             {source, "--code-page=1250"},
                                             {"--code-page", "01250", source}}) {  // decimal, not octal
    VerbOutput built = RunBuildVerb(args);
    EXPECT_EQ(kExitOk, built.exitCode) << built.err;
    EXPECT_EQ("Created package fish_Pike.dat\n", built.out);
  }
}

TEST(BuildCommand, CodePageChoosesHowNamesAreWritten) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/\xC5\x81odz.txt", "STROKE-L");  // Łodz.txt
  tree.AddFolder("out");
  ScopedWorkingDirectory cwd(tree.root() / "out");
  const std::string source = tree.Path("c/fish/Pike/\xC5\x81odz.txt");

  // Windows-1252 has no Ł: the path itself cannot be held, and nothing is
  // changed to a look-alike.
  VerbOutput refused = RunBuildVerb({source});
  // The source path itself holds Ł, so the whole build is refused; an entry merely met inside the
  // folder would be left out instead.
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("holds characters that code page")) << refused.err;

  VerbOutput central = RunBuildVerb({"--code-page", "1250", source});
  EXPECT_EQ(kExitOk, central.exitCode) << central.err;
  // Ł is the single byte A3 in code page 1250, and it stands in the header as well as in the
  // record, since the header names the file the build was pointed at.
  EXPECT_EQ(testing_support::HeaderBytes("\xA3odz.txt", "fish/Pike") +
                testing_support::RecordBytes(".", "\xA3odz.txt", "STROKE-L"),
            testing_support::ReadFileBytes(tree.root() / "out" / "fish_Pike.dat"));

  // In code page 932 the second byte of some characters is 0x5C, which a
  // reader of the package takes for a backslash: such names stay out.
  tree.AddFile("c/fish/Pike/\xE3\x82\xBD.txt", "so");   // ソ.txt: 83 5C
  tree.AddFile("c/fish/Pike/\xE8\xA1\xA8/x.txt", "x");  // folder 表: 95 5C
  tree.AddFile("c/fish/Pike/\xE3\x81\x82.txt", "a");    // あ.txt: 82 A0
  // Pointed at a name that code page 932 can take, so the build goes through and the three other
  // entries beside it are left out.
  VerbOutput japanese = RunBuildVerb({"--code-page", "932", tree.Path("c/fish/Pike/\xE3\x81\x82.txt")});
  EXPECT_EQ(kExitWarnings, japanese.exitCode) << japanese.err;
  // ソ.txt and the folder 表 give one message each; x.txt is lost with its folder and adds none.
  EXPECT_EQ(2u,
            CountOf(japanese.err, "its name holds a byte 0x5C, which reads as a backslash in code page 932"))
      << japanese.err;
  EXPECT_NE(std::string::npos,
            japanese.err.find("\xC5\x81odz.txt: its name cannot be written in code page 932"))
      << japanese.err;
  // A single record: nothing from the folder 表 got in, and nothing remains of the code page 1250
  // package written earlier under the same name.
  EXPECT_EQ(testing_support::HeaderBytes("\x82\xA0.txt", "fish/Pike") +
                testing_support::RecordBytes(".", "\x82\xA0.txt", "a"),
            testing_support::ReadFileBytes(tree.root() / "out" / "fish_Pike.dat"));

  VerbOutput unknown = RunBuildVerb({"--code-page", "65000", source});
  EXPECT_EQ(kExitFailed, unknown.exitCode);
  EXPECT_EQ("quorvel-pack: Cannot build: code page 65000 is not known here\n", unknown.err);
}

// Items of every kind and size, for builds of several at once.
void AddItems(const TestTree& tree) {
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFileOfSize("c/outings/Lake/maps/big.bin", 300000);
  tree.AddFile("c/fish/Pike/fish.def", "pike");
  tree.AddFile("c/food/Bread/a.txt", "bread");
  tree.AddFileOfSize("c/food/Bread/huge.bin", 20000001);
  tree.AddFile("c/sound/splash.wav", "splash");
  tree.AddFile("c/misc/Box/y.txt", "box");
  tree.AddFolder("single");
  tree.AddFolder("several");
}

const char* const kItems[] = {"c/outings/Lake/outing.def", "c/fish/Pike/fish.def", "c/food/Bread/a.txt",
                              "c/sound/splash.wav", "c/misc/Box/y.txt"};
// In the order of kItems, entry for entry. The first part of a name comes from the kind and need
// not be the folder's word: misc gives combo. For sound the file's own stem names the item.
const char* const kPackages[] = {"outing_Lake.dat", "fish_Pike.dat", "food_Bread.dat", "sound_splash.dat",
                                 "combo_Box.dat"};

TEST(BuildCommand, SeveralItemsGiveTheBytesOfSingleBuildsInInputOrder) {
  TestTree tree;
  AddItems(tree);
  std::vector<std::string> all = {"-o", tree.Path("several")};
  std::string singleOut;
  // Single builds supply both halves of the expectation: the package bytes and, strung together in
  // input order, the status lines.
  for (const char* item : kItems) {
    all.push_back(tree.Path(item));
    VerbOutput single = RunBuildVerb({"-o", tree.Path("single"), tree.Path(item)});
    singleOut += single.out;
  }
  for (const char* jobs : {"1", "2", "4"}) {
    std::vector<std::string> args = all;
    args.insert(args.begin(), {"-j", jobs});
    VerbOutput several = RunBuildVerb(args);
    EXPECT_EQ(kExitWarnings, several.exitCode) << several.err;
    // 4 + 300000 + 4 + 5 + 6 + 3 bytes in six files make 300,022; huge.bin is in neither count.
    EXPECT_EQ(singleOut +
                  "5 packages: 4 created, 1 with items left out, 0 not written; 6 files, 300,022 bytes "
                  "(293.0 KiB)\n",
              several.out);
    EXPECT_EQ(1u, CountOf(several.err, "huge.bin: larger than 20000000 bytes")) << several.err;
    for (const char* name : kPackages) {
      ASSERT_TRUE(std::filesystem::is_regular_file(tree.root() / "single" / name)) << name;
      EXPECT_EQ(testing_support::ReadFileBytes(tree.root() / "single" / name),
                testing_support::ReadFileBytes(tree.root() / "several" / name))
          << name << " with -j " << jobs;
    }
    // Exactly the five packages: no temporary stays behind, and each later round replaces the
    // files of the one before.
    EXPECT_EQ(5u, testing_support::ListFolder(tree.root() / "several").size());
  }
}

// -o makes the folder and those above it; a dry run makes nothing, yet says
// what the build would; one that cannot be made is named with the reason.
TEST(BuildCommand, AMissingOutputFolderIsMadeWithItsParents) {
  TestTree tree;
  AddItems(tree);
  tree.AddFile("a-file", "x");
  const std::string fish = tree.Path("c/fish/Pike/fish.def");

  VerbOutput dry = RunBuildVerb({"-n", "-o", tree.Path("new/nested/dir"), fish});
  EXPECT_EQ(kExitOk, dry.exitCode) << dry.err;
  EXPECT_NE(std::string::npos, dry.out.find("Would pack 1 file")) << dry.out;
  // The topmost missing folder is looked for, so none of the three levels can have been made.
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "new"));

  // Nor does a build that can build nothing.
  VerbOutput nothing = RunBuildVerb({"-o", tree.Path("new/nested/dir"), tree.Path("c/fish/Typo/fish.def")});
  EXPECT_EQ(kExitFailed, nothing.exitCode);
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "new"));

  VerbOutput built = RunBuildVerb({"-o", tree.Path("new/nested/dir"), fish});
  EXPECT_EQ(kExitOk, built.exitCode) << built.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(tree.root() / "new/nested/dir/fish_Pike.dat"));

  // A file where the folder would go refuses the dry run as it does the
  // build, in the same words; so does a link that leads to no folder:
  // nowhere, or round in a circle. The name is shown as every message
  // shows one.
  struct Blocked {
    // `folder` goes to -o; `named` is the part of it that stands in the way, which the message has
    // to name: for a-file/dir that is a-file.
    std::string folder, named;
  };
  std::vector<Blocked> blocked = {{"a-file/dir", "a-file"}, {"a-file", "a-file"}};
  // Making links can be refused, on Windows above all, and then these rows are left out. dangling
  // points at a name that is not there, loop at itself.
  if (testing_support::MakeSymbolicLink(tree.Path("gone"), tree.Path("dangling")) &&
      testing_support::MakeSymbolicLink(tree.Path("loop"), tree.Path("loop"))) {
    blocked.insert(blocked.end(), {{"dangling", "dangling"},
                                   {"dangling/dir", "dangling"},
                                   {"loop", "loop"},
                                   {"loop/dir/deeper", "loop"}});
  }
#ifdef _WIN32
  // Windows opens a device for this name wherever it stands.
  blocked.push_back({"new/con", "new/con"});
#else
  tree.AddFile("f\xff\x1b", "x");
  blocked.push_back({"f\xff\x1b/dir", "f\\xff\\x1b"});
#endif
  for (const Blocked& b : blocked) {
    for (bool dryRun : {false, true}) {
      SCOPED_TRACE(b.folder + (dryRun ? " (dry run)" : ""));
      std::vector<std::string> arguments = {"-o", tree.Path(b.folder), fish};
      if (dryRun) arguments.insert(arguments.begin(), "-n");
      VerbOutput refused = RunBuildVerb(arguments);
      EXPECT_EQ(kExitFailed, refused.exitCode);
      const std::string reason =
          b.named == "new/con" ? "its name is the device name \"con\"" : "a file has its name";
      EXPECT_EQ("quorvel-pack: cannot make folder " + tree.Path(b.named) + ": " + reason + "\n", refused.err);
      EXPECT_EQ("", refused.out);
    }
  }
  for (const char* link : {"dangling", "loop"}) testing_support::RemoveSymbolicLink(tree.Path(link));
}

TEST(BuildCommand, ListFilesSkipCommentsAndBlankLines) {
  TestTree tree;
  AddItems(tree);
  // Tries several edge cases together: a byte order mark before the first #, both line endings, an
  // empty line, a line of blanks, an indented comment and a last line without its end. The
  // commented path is a real one: were it read, food_Bread.dat would appear and the status would
  // be 1.
  tree.AddFile("items.txt", "\xEF\xBB\xBF# the fish first\r\n" + tree.Path("c/fish/Pike/fish.def") +
                                "\r\n\n   \n  # " + tree.Path("c/food/Bread/a.txt") + "\n" +
                                tree.Path("c/sound/splash.wav"));
  ScopedWorkingDirectory cwd(tree.root() / "several");
  VerbOutput built = RunBuildVerb({"-j", "2", "@" + tree.Path("items.txt"), tree.Path("c/misc/Box/y.txt")});
  EXPECT_EQ(kExitOk, built.exitCode) << built.err;
  // The list's items stand where @items.txt stood, ahead of the Box path. The 13 bytes are pike 4,
  // splash 6 and box 3.
  EXPECT_EQ(
      "Created package fish_Pike.dat\nCreated package sound_splash.dat\nCreated package combo_Box.dat\n"
      "3 packages: 3 created, 0 with items left out, 0 not written; 3 files, 13 bytes\n",
      built.out);

  VerbOutput missing = RunBuildVerb({"@" + tree.Path("none.txt")});
  EXPECT_EQ(kExitFailed, missing.exitCode);
  // Only the start of the message is fixed; the reason after the colon is left open.
  EXPECT_EQ(0u, missing.err.find("quorvel-pack: cannot read the list file " + tree.Path("none.txt") + ": "))
      << missing.err;
  tree.AddFile("empty.txt", "# nothing\n\n");
  // A readable list of comments alone fails too, rather than count as a complete build of nothing.
  VerbOutput empty = RunBuildVerb({"@" + tree.Path("empty.txt")});
  EXPECT_EQ(kExitFailed, empty.exitCode);
  EXPECT_EQ("quorvel-pack: the list files name no source path\n", empty.err);
}

TEST(BuildCommand, TwoPathsOfOnePackageNameAreRefusedBeforeAnyBuild) {
  TestTree tree;
  AddItems(tree);
  tree.AddFile("d/fish/Pike/other.def", "another pike");
  // Differs from c/sound/splash.wav in the letter case of its folder and in its extension, and
  // neither keeps the package names apart.
  tree.AddFile("d/Sound/splash.mp3", "another splash");
  struct Case {
    std::vector<std::string> items;
    std::string name;
  };
  const Case cases[] = {
      {{"c/fish/Pike/fish.def", "d/fish/Pike/other.def"}, "fish_Pike.dat"},
      {{"c/sound/splash.wav", "c/outings/Lake/outing.def", "d/Sound/splash.mp3"}, "sound_splash.dat"},
      {{"c/fish/Pike/fish.def", "c/fish/Pike/fish.def"}, "fish_Pike.dat"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-o", tree.Path("several")};
    for (const std::string& item : c.items) args.push_back(tree.Path(item));
    VerbOutput refused = RunBuildVerb(args);
    EXPECT_EQ(kExitFailed, refused.exitCode);
    EXPECT_EQ("", refused.out);
    // Each case puts the clashing pair first and last, so front() and back() are the two the
    // message names, in input order.
    EXPECT_EQ("quorvel-pack: " + tree.Path(c.items.front()) + " and " + tree.Path(c.items.back()) +
                  " both give package " + c.name + ": nothing built\n",
              refused.err);
    // In the second case Lake clashes with nothing, yet it is not built either.
    EXPECT_TRUE(testing_support::ListFolder(tree.root() / "several").empty());
  }
}

TEST(BuildCommand, OutputFolderKeepsThePackageOutOfItsOwnItem) {
  // -o into the item folder itself: the package and its temporary never
  // pack themselves there, as in the working directory.
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "pike");
  // The second round meets the first round's package lying in the item folder.
  for (int round = 0; round < 2; ++round) {
    VerbOutput built =
        RunBuildVerb({"--output", tree.Path("c/fish/Pike"), tree.Path("c/fish/Pike/fish.def")});
    EXPECT_EQ(kExitOk, built.exitCode) << built.err;
  }
  // One record only: a packed fish_Pike.dat would add another. Status 0 in both rounds also shows
  // that the package is not counted as left out.
  EXPECT_EQ(testing_support::HeaderBytes("fish.def", "fish/Pike") +
                testing_support::RecordBytes(".", "fish.def", "pike"),
            testing_support::ReadFileBytes(tree.root() / "c/fish/Pike/fish_Pike.dat"));
}

}  // namespace
}  // namespace cli
