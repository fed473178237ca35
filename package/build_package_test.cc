#include "package/build_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>

#include "package/display_text.h"
#include "package/entry_name.h"
#include "package/package_format.h"
#include "package/package_order.h"
#include "package/temporary_package.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "tests/test_build.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

namespace fs = std::filesystem;
using package::DisplayText;
using testing_support::BuildFromPath;
using testing_support::HeaderBytes;
using testing_support::ListFolder;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::ScopedWorkingDirectory;
using testing_support::WithSeparators;

class BuildPackageTest : public testing_support::BuildFixture {};

struct BuildCase {
  const char* source;  // below content/, '/' between components
  const char* packageFileName;
  const char* fileName;
  const char* contentPath;
  const char* walked;  // below content/: the folder packed, or the one file
};

// One case per kind (which kind a path makes is the kinds' own table, in
// package_kind_test.cc), and a path that ends in its separator.
const BuildCase kBuildCases[] = {
    {"Content/outings/Lake Trip/outing.def", "outing_Lake Trip.dat", "outing.def", "outings/Lake Trip",
     "Content/outings/Lake Trip"},
    {"mods/stuff/Pike/fish.def", "fish_Pike.dat", "fish.def", "fish/Pike", "mods/stuff/Pike"},
    {"Content/sound/Reel/take.txt", "sound_take.dat", "take.txt", "sound", "Content/sound/Reel/take.txt"},
    {"Content/Food/Bread/x.txt", "food_Bread.dat", "x.txt", "food/Bread", "Content/Food/Bread"},
    {"Content/misc/Pack1/readme.txt", "combo_Pack1.dat", "readme.txt", ".", "Content/misc/Pack1"},
    {"a/b/c/", "combo_c.dat", "", ".", "a/b/c"},
};

TEST_F(BuildPackageTest, EachKindNamesWritesAndFillsItsPackage) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.source);
    // The selected file, a sibling and a file in a sub-folder of its folder.
    const std::string selected = std::string("content/") + c.source;
    const std::string folder = selected.substr(0, selected.rfind('/'));
    const std::string fileName = c.fileName;
    if (!fileName.empty()) tree_.AddFile(selected, "selected");
    tree_.AddFile(folder + "/sibling.txt", "sib");
    tree_.AddFile(folder + "/deeper/inner.txt", "in");

    BuildResult result = BuildFromPath(Source(c.source));
    EXPECT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
    EXPECT_EQ(std::string("Created package ") + c.packageFileName, result.statusText);

    std::string expected = HeaderBytes(fileName, c.contentPath);
    if (std::string(c.contentPath) == "sound") {
      expected += RecordBytes(".", fileName, "selected");
    } else {
      // The item folder lists deeper, sibling.txt and the selected file in
      // package order: upper-cased letters, byte by byte.
      std::vector<std::pair<std::string, std::string>> entries = {
          {"deeper", RecordBytes("deeper\\", "inner.txt", "in")},
          {"sibling.txt", RecordBytes(".", "sibling.txt", "sib")}};
      if (!fileName.empty()) entries.push_back({fileName, RecordBytes(".", fileName, "selected")});
      std::sort(entries.begin(), entries.end(),
                [](const auto& a, const auto& b) { return PackageNameLess(a.first, b.first); });
      for (const auto& entry : entries) expected += entry.second;
    }
    EXPECT_EQ(expected, Output(c.packageFileName));
    EXPECT_EQ(std::vector<std::string>{c.packageFileName}, OutputFiles());
    fs::remove_all(tree_.root() / "content");
    fs::remove(tree_.root() / "out" / c.packageFileName);
  }
}

TEST_F(BuildPackageTest, EmptySourcePathDoesNothing) {
  BuildResult result = BuildFromPath("");
  EXPECT_FALSE(result.hasStatus());
  EXPECT_EQ("", result.statusText);
  EXPECT_TRUE(OutputFiles().empty());
}

// The progress totals come from the plan the build then packs: the same
// files and bytes, with what the ignore file keeps out left out; nothing
// for a plan that refuses.
TEST_F(BuildPackageTest, TheSizeEstimateCountsWhatTheBuildPacks) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/maps/m.txt", "a map");
  tree_.AddFile("content/c/sound/splash.wav", "wave");
  const std::pair<const char*, BuildSize> cases[] = {
      {"c/outings/Lake/outing.def", {2, 8}},
      {"c/sound/splash.wav", {1, 4}},
  };
  for (const auto& [source, expected] : cases) {
    SCOPED_TRACE(source);
    BuildPlan plan = PlanBuild(Source(source), {});
    BuildSize size = EstimateBuildSize(plan);
    EXPECT_EQ(expected.files, size.files);
    EXPECT_EQ(expected.bytes, size.bytes);
    BuildResult built = BuildPackage(plan);
    EXPECT_EQ(size.files, built.filesPacked);
    EXPECT_EQ(size.bytes, built.bytesPacked);
  }
  // Neither the ignore file nor what it keeps out is packed or counted.
  tree_.AddFile("content/c/outings/Lake/.quorvelignore", "*.psd\n");
  tree_.AddFile("content/c/outings/Lake/cover.psd", "layers");
  tree_.AddFile("content/c/outings/Lake/maps/.quorvelignore", "below the item: content");
  BuildPlan withIgnored = PlanBuild(Source("c/outings/Lake/outing.def"), {});
  BuildSize size = EstimateBuildSize(withIgnored);
  EXPECT_EQ(3u, size.files);
  EXPECT_EQ(31u, size.bytes);
  BuildResult built = BuildPackage(withIgnored);
  EXPECT_EQ(size.files, built.filesPacked);
  EXPECT_EQ(size.bytes, built.bytesPacked);

  BuildSize refused = EstimateBuildSize(PlanBuild("/outing.def"));
  EXPECT_EQ(0u, refused.files);
  EXPECT_EQ(0u, refused.bytes);
}

TEST_F(BuildPackageTest, SecondBuildReplacesTheFirst) {
  tree_.AddFile("content/c/fish/Pike/fish.def", "one");
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(Source("c/fish/Pike/fish.def")).outcome);
  tree_.AddFile("content/c/fish/Pike/fish.def", "two!");
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(Source("c/fish/Pike/fish.def")).outcome);
  EXPECT_EQ(HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "two!"),
            Output("fish_Pike.dat"));
  EXPECT_EQ(std::vector<std::string>{"fish_Pike.dat"}, OutputFiles());
}

// The working directory is the item folder, as after a browse that moved it:
// neither the package being written nor the one it replaces is packed.
TEST_F(BuildPackageTest, NeverPacksItsOwnPackage) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  ScopedWorkingDirectory inItem(tree_.root() / "content/c/outings/Lake");
  const std::string source = Source("c/outings/Lake/outing.def");
  const std::string expected =
      HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "outing.def", "def");
  for (int build = 1; build <= 2; ++build) {
    SCOPED_TRACE(build);
    BuildResult result = BuildFromPath(source);
    EXPECT_EQ("Created package outing_Lake.dat", result.statusText);
    EXPECT_EQ(expected, ReadFileBytes("outing_Lake.dat"));
  }
  EXPECT_EQ((std::vector<std::string>{"outing.def", "outing_Lake.dat"}), ListFolder("."));
}

// Whatever builds leave in the item folder when it is the output folder:
// another build's finished package, temporary packages of live and killed
// builds, an earlier package too large to pack. None of it is content, and
// none of it is reported; a killed build's temporary goes, a live one's
// stays. Only a build's own name with what a build writes is taken for a
// leftover: an author's file is never removed.
TEST_F(BuildPackageTest, OutputOfBuildsInTheItemFolderIsNeitherPackedNorReported) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/quorvel-notes.tmp", "an author's own file");
  tree_.AddFile("content/c/outings/Lake/quorvel-3-0.tmp", "my precious notes");
  tree_.AddFile("content/c/outings/Lake/quorvel-1-0123456789abcdef.tmp", "an author's file, a build's name");
  tree_.AddFileOfSize("content/c/outings/Lake/outing_Lake.dat", kMaxFileSize + 1);
  tree_.AddFile("content/c/outings/Lake/quorvel-1-00112233445566aa.tmp", "msg\nouting.def\nout");
  tree_.AddFile("content/c/outings/Lake/quorvel-1-1.tmp/inside.txt", "a folder is content whatever its name");
  ScopedWorkingDirectory inItem(tree_.root() / "content/c/outings/Lake");
  platform::TemporaryFile live;
  bool exists = false;
  std::string error;
  ASSERT_TRUE(live.Create("", "quorvel-2-fedcba9876543210.tmp", &exists, &error)) << error;
  ASSERT_LE(0, std::fputs("live!", live.stream()));
  std::fflush(live.stream());

  BuildResult result = BuildFromPath(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ("Created package outing_Lake.dat", result.statusText);
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "outing.def", "def") +
                RecordBytes("quorvel-1-1.tmp\\", "inside.txt", "a folder is content whatever its name") +
                RecordBytes(".", "quorvel-3-0.tmp", "my precious notes") +
                RecordBytes(".", "quorvel-notes.tmp", "an author's own file"),
            ReadFileBytes("outing_Lake.dat"));
  std::vector<std::string> left = ListFolder(".");
  EXPECT_EQ(std::count(left.begin(), left.end(), "quorvel-1-00112233445566aa.tmp"), 0)
      << "the killed build's file stayed";
  EXPECT_EQ("my precious notes", ReadFileBytes("quorvel-3-0.tmp"));
  EXPECT_EQ("an author's file, a build's name", ReadFileBytes("quorvel-1-0123456789abcdef.tmp"));
  // The live one is still whole and still its writer's to commit.
  ASSERT_TRUE(live.Commit("still-live.dat", &error)) << error;
  EXPECT_EQ("live!", ReadFileBytes("still-live.dat"));
}

// What a build's own leftover may hold: nothing, or its header or the
// start of it. Anything else is someone's file.
TEST(TemporaryPackageTest, TellsABuildsLeftoverFromAnAuthorsFile) {
  struct Case {
    std::string name, head;
    bool leftover;
  } cases[] = {
      {"quorvel-12-0123456789abcdef.tmp", "", true},
      {"quorvel-12-0123456789abcdef.tmp", "ms", true},
      {"quorvel-12-0123456789abcdef.tmp", "msg\nouting.def\noutings/Lake\nsd\n.\nouting.def\n3\ndef", true},
      {"quorvel-12-0123456789abcdef.tmp", "msg\nouting.def\noutings/La", true},
      {"quorvel-12-0123456789abcdef.tmp", "my precious notes", false},
      {"quorvel-12-0123456789abcdef.tmp", "msg\na\nb\nxx\n", false},
      {"quorvel-12-0123456789abcdef.tmp", "msgs\n", false},
      {"quorvel-12-0123456789abcdef.tmp", "msg\n" + std::string(300, 'a'), false},
      {"quorvel-3-0.tmp", "", false},
      {"quorvel-12-0123456789ABCDEF.tmp", "", false},
      {"quorvel-12-0123456789abcde.tmp", "", false},
      {"quorvel--0123456789abcdef.tmp", "", false},
      {"quorvel-12-0123456789abcdef.tmp.txt", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " holding \"" + c.head.substr(0, 40) + "\"");
    EXPECT_EQ(c.leftover, IsTemporaryPackageName(c.name) && BeginsAsBuildWritesIt(c.head));
  }
}

// Names of one folder that Windows takes for one file (letter case
// aside, Latin-1 letters too): the first in package order is packed, every
// other one is left out and named, a folder with all it holds. An empty
// file leaves no trace, so it twins with nothing.
TEST_F(BuildPackageTest, CaseTwinsPackTheFirstAndNameTheOthers) {
  const std::string item = "content/c/outings/Lake/";
  const std::pair<const char*, const char*> files[] = {
      {"outing.def", "def"},
      {"README.TXT", "upper"},
      {"readme.txt", "lower"},
      {"CAF\u00c9.txt", "upper e"},
      {"caf\u00e9.txt", "lower e"},
      {"Sub/a.txt", "kept"},
      {"sub/b.txt", "dropped"},
      {"DATA/x.txt", "folder kept"},
      {"data", "a file where a folder is"},
      {"EMPTY.txt", ""},
      {"empty.TXT", "packed"},
  };
  for (const auto& [name, content] : files) tree_.AddFile(item + name, content);
  if (ReadFileBytes(tree_.root() / (item + "README.TXT")) != "upper")
    GTEST_SKIP() << "this file system makes one file of names that differ in letter case";

  BuildResult result = BuildFromPath(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ(BuildOutcome::kIncomplete, result.outcome);
  EXPECT_EQ("Left out 4 items from package outing_Lake.dat", result.statusText);
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "CAF\xC9.txt", "upper e") +
                RecordBytes("DATA\\", "x.txt", "folder kept") + RecordBytes(".", "empty.TXT", "packed") +
                RecordBytes(".", "outing.def", "def") + RecordBytes(".", "README.TXT", "upper") +
                RecordBytes("Sub\\", "a.txt", "kept"),
            Output("outing_Lake.dat"));
  std::string folder = Source("c/outings/Lake/outing.def");
  folder.resize(folder.size() - std::string("outing.def").size());
  for (char& c : folder) {
    if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
  }
  const std::vector<std::string> expected = {
      folder + "caf\u00e9.txt: differs only in letter case from " + folder + "CAF\u00c9.txt",
      folder + "data: differs only in letter case from " + folder + "DATA",
      folder + "readme.txt: differs only in letter case from " + folder + "README.TXT",
      folder + "sub: differs only in letter case from " + folder + "Sub",
  };
  EXPECT_EQ(expected, result.leftOut);
}

// A name twins only with one that reached the package: the first of a
// name left out (too large) or a folder that packs nothing does not keep
// its twin out. The size estimate counts as the build packs.
TEST_F(BuildPackageTest, CaseTwinsCountOnlyAgainstANameThatWasPacked) {
  const std::string item = "content/c/outings/Lake/";
  tree_.AddFile(item + "outing.def", "def");
  tree_.AddFileOfSize(item + "BIG.bin", kMaxFileSize + 1);
  tree_.AddFile(item + "big.bin", "small");
  tree_.AddFile(item + "Hollow/empty.txt", "");
  tree_.AddFile(item + "hollow/x.txt", "inside");
  tree_.AddFile(item + "Kept.txt", "first");
  tree_.AddFile(item + "kept.txt", "twin");
  if (ReadFileBytes(tree_.root() / (item + "big.bin")) != "small" ||
      ReadFileBytes(tree_.root() / (item + "Kept.txt")) != "first")
    GTEST_SKIP() << "this file system makes one file of names that differ in letter case";
  BuildPlan plan = PlanBuild(Source("c/outings/Lake/outing.def"), {});
  BuildSize estimate = EstimateBuildSize(plan);
  BuildResult result = BuildPackage(plan);
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "big.bin", "small") +
                RecordBytes("hollow\\", "x.txt", "inside") + RecordBytes(".", "Kept.txt", "first") +
                RecordBytes(".", "outing.def", "def"),
            Output("outing_Lake.dat"));
  const std::string folder = DisplayText(Source("c/outings/Lake")) + platform::kPathSeparator;
  EXPECT_EQ((std::vector<std::string>{
                folder + "BIG.bin: larger than 20000000 bytes",
                folder + "kept.txt: differs only in letter case from " + folder + "Kept.txt"}),
            result.leftOut);
  EXPECT_EQ(result.filesPacked, estimate.files);
  EXPECT_EQ(result.bytesPacked, estimate.bytes);
}

// "." and ".." are resolved as the platform resolves them before the path
// is analysed, so the package is the one of the item the path leads to,
// and no header line holds them.
TEST_F(BuildPackageTest, DotComponentsAreResolvedBeforeTheAnalysis) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/maps/m.txt", "map");
  const std::string expected = HeaderBytes("outing.def", "outings/Lake") +
                               RecordBytes("maps\\", "m.txt", "map") + RecordBytes(".", "outing.def", "def");
  const std::string fromOut[] = {Source("c/outings/Lake/maps/../outing.def"),
                                 Source("c/outings/Lake/./outing.def"),
                                 Source("c/outings/Pond/../Lake/maps/./../outing.def")};
  for (const std::string& source : fromOut) {
    SCOPED_TRACE(source);
    BuildResult result = BuildFromPath(source);
    EXPECT_EQ("Created package outing_Lake.dat", result.statusText);
    EXPECT_EQ(expected, Output("outing_Lake.dat"));
  }
  ScopedWorkingDirectory inItem(tree_.root() / "content/c/outings/Lake");
  for (const char* source : {"maps/../outing.def", "./outing.def", "../Lake/outing.def"}) {
    SCOPED_TRACE(source);
    BuildResult result = BuildFromPath(source);
    EXPECT_EQ("Created package outing_Lake.dat", result.statusText);
    EXPECT_EQ(expected, ReadFileBytes("outing_Lake.dat"));
  }
}

// Names as an author's machine can hold them, but a package cannot carry
// or a Windows machine cannot extract: each is left out and named, and
// nothing is forged into a record of its own.
TEST_F(BuildPackageTest, NamesThePackageCannotCarryAreLeftOutAndNamed) {
  if (platform::IsPathSeparator('\\')) GTEST_SKIP() << "these names cannot exist here";
  const std::string item = "content/c/outings/Lake/";
  tree_.AddFile(item + "outing.def", "def");
  const char* const hostile[] = {
      "a\n1\nZ..\\..\\\nevil.dll",
      "back\\slash",
      "co:lon",
      "bell\x07",
      "dot.",
      "space ",
      "CON",
      "NUL.txt",
      "NUL .txt",
      "CONIN$",
      "COM\xC2\xB9.log",
      "\xC5\x81odz.txt",
      "bad\xFFutf8",
  };
  for (const char* name : hostile) tree_.AddFile(item + name, "hostile");
  tree_.AddFile(item + "NUL\n/inner.txt", "inside a folder whose name cannot be carried");
  tree_.AddFile(item + "caf\xC3\xA9.txt", "fine");  // café.txt
  BuildResult result = BuildFromPath(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ(BuildOutcome::kIncomplete, result.outcome);
  EXPECT_EQ(std::size(hostile) + 1, result.leftOut.size());
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "caf\xE9.txt", "fine") +
                RecordBytes(".", "outing.def", "def"),
            Output("outing_Lake.dat"));
  std::string reported;
  for (const std::string& line : result.leftOut) reported += line + "\n";
  EXPECT_NE(std::string::npos,
            reported.find("a\\x0a1\\x0aZ..\\\\..\\\\\\x0aevil.dll: its name holds the byte 0x0A"))
      << reported;
  // A backslash of a name is shown escaped: no name can pass for an escape.
  EXPECT_NE(std::string::npos, reported.find("back\\\\slash: its name holds the byte 0x5C")) << reported;
  EXPECT_NE(std::string::npos, reported.find("dot.: its name ends in a dot")) << reported;
  EXPECT_NE(std::string::npos, reported.find("space : its name ends in a space")) << reported;
  EXPECT_NE(std::string::npos,
            reported.find("\xC5\x81odz.txt: its name cannot be written in code page 1252"));
  EXPECT_NE(std::string::npos, reported.find("NUL .txt: its name is the device name"));
  EXPECT_EQ(std::string::npos, reported.find("inner.txt")) << "a folder left out is named, not its files";
}

// A package in place in other letters may keep its name where names ignore
// letter case: the status names the file the build leaves.
TEST_F(BuildPackageTest, TheStatusNamesThePackageAsItIsOnDisk) {
  tree_.AddFile("content/c/outings/Lake Trip/outing.def", "def");
  tree_.AddFile("out/OUTING_LAKE TRIP.DAT", "earlier");
  BuildResult result = BuildFromPath(Source("c/outings/Lake Trip/outing.def"));
  ASSERT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
  EXPECT_EQ("Created package " + result.packageFileName, result.statusText);
  const std::vector<std::string> files = OutputFiles();
  EXPECT_NE(files.end(), std::find(files.begin(), files.end(), result.packageFileName))
      << result.packageFileName;
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake Trip") + RecordBytes(".", "outing.def", "def"),
            Output(result.packageFileName));
}

// Folders named as devices are left out by their name, as files of those
// names are: never opened, which on Windows would reach the device.
TEST_F(BuildPackageTest, FoldersNamedAsDevicesAreLeftOutByName) {
  tree_.AddFile("content/c/fish/Pike/fish.def", "def");
  const char* const devices[] = {"nul", "COM1", "CON", "CONIN$"};
  for (const char* device : devices) {
    const std::string folder = Source("c/fish/Pike/") + device;
    ASSERT_TRUE(testing_support::MakeFolderNamedAsStored(folder)) << folder;
  }
  BuildResult result = BuildFromPath(Source("c/fish/Pike/fish.def"));
  EXPECT_EQ(BuildOutcome::kIncomplete, result.outcome) << result.statusText;
  EXPECT_EQ(HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "def"),
            Output("fish_Pike.dat"));
  std::vector<std::string> expected, reported = result.leftOut;
  for (const char* device : devices) {
    expected.push_back(DisplayText(Source("c/fish/Pike/") + device) + ": its name is the device name \"" +
                       device + "\"");
  }
  std::sort(expected.begin(), expected.end());
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(expected, reported);
  for (const char* device : devices)
    EXPECT_TRUE(testing_support::RemoveFolderNamedAsStored(Source("c/fish/Pike/") + device)) << device;
}

TEST_F(BuildPackageTest, EitherSeparatorWhereThePlatformTakesBoth) {
  if (!platform::IsPathSeparator('/') || !platform::IsPathSeparator('\\'))
    GTEST_SKIP() << "one separator here";
  tree_.AddFile("content/c/fish/Trout/data.txt", "trout");
  std::string mixed = Source("c/fish/Trout/data.txt");
  mixed[mixed.rfind('\\', mixed.rfind('\\') - 1)] = '/';  // ...\\fish/Trout\\data.txt
  BuildResult result = BuildFromPath(mixed);
  EXPECT_EQ("Created package fish_Trout.dat", result.statusText);
  EXPECT_EQ(HeaderBytes("data.txt", "fish/Trout") + RecordBytes(".", "data.txt", "trout"),
            Output("fish_Trout.dat"));
}

// A build run from inside the item folder leaves its package there; a
// later build into another folder leaves it out and names it, at any depth
// of the item, while a package of another item is content.
TEST_F(BuildPackageTest, AnEarlierPackageOfTheItemInItsFolderIsLeftOutAndNamed) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/outing_Lake.dat", "earlier package");
  tree_.AddFile("content/c/outings/Lake/maps/outing_Lake.dat", "earlier package from maps");
  tree_.AddFile("content/c/outings/Lake/outing_Pond.dat", "another item's");
  tree_.AddFile("out/outing_Lake.dat", "the package in place");
  BuildResult result = BuildFromPath(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ(BuildOutcome::kIncomplete, result.outcome);
  EXPECT_EQ(
      (std::vector<std::string>{
          DisplayText(Source("c/outings/Lake/maps/outing_Lake.dat")) + ": an earlier package of this item",
          DisplayText(Source("c/outings/Lake/outing_Lake.dat")) + ": an earlier package of this item"}),
      result.leftOut);
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "outing.def", "def") +
                RecordBytes(".", "outing_Pond.dat", "another item's"),
            Output("outing_Lake.dat"));
  // What the ignore file keeps out is the author's choice, not left out.
  tree_.AddFile("content/c/outings/Lake/.quorvelignore", "*.dat\n");
  BuildResult ignoring = BuildFromPath(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ(BuildOutcome::kComplete, ignoring.outcome) << ignoring.statusText;
  EXPECT_EQ(3u, ignoring.ignored.size());
}

TEST_F(BuildPackageTest, LeftOutItemsAreReportedAndThePackageStaysReadable) {
  tree_.AddFile("content/c/food/Bread/a.txt", "keep");
  tree_.AddFileOfSize("content/c/food/Bread/huge.bin", kMaxFileSize + 1);
  tree_.AddFile("content/c/food/Bread/z.txt", "keep too");
  BuildResult result = BuildFromPath(Source("c/food/Bread/a.txt"));
  EXPECT_EQ(BuildOutcome::kIncomplete, result.outcome);
  EXPECT_EQ("Left out 1 item from package food_Bread.dat", result.statusText);
  ASSERT_EQ(1u, result.leftOut.size());
  EXPECT_NE(std::string::npos, result.leftOut[0].find("huge.bin")) << result.leftOut[0];
  EXPECT_EQ(HeaderBytes("a.txt", "food/Bread") + RecordBytes(".", "a.txt", "keep") +
                RecordBytes(".", "z.txt", "keep too"),
            Output("food_Bread.dat"));
}

TEST_F(BuildPackageTest, NothingToPackIsRefusedAndKeepsTheEarlierPackage) {
  // A typo in a folder's name, or a sound path that names no file with
  // content, would otherwise replace a good package with an empty one.
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/sound/empty.wav", "");
  tree_.AddFolder("content/c/sound/folder.wav");
  struct NothingCase {
    std::string source, package, status;
  };
  // Where names ignore letter case, OUTINGS is no typo.
  const bool typoInCase = !platform::SameFileName("OUTINGS", "outings");
  const NothingCase cases[] = {
      {typoInCase ? "c/OUTINGS/Lake/outing.def" : "c/outings/Lkae/outing.def",
       typoInCase ? "outing_Lake.dat" : "outing_Lkae.dat",
       "Cannot build: the item folder " + Source(typoInCase ? "c/OUTINGS/Lake/" : "c/outings/Lkae/") +
           " cannot be read: "},
      {"c/sound/none.wav", "sound_none.dat", "Cannot build: " + Source("c/sound/none.wav") + " is not there"},
      {"c/sound/empty.wav", "sound_empty.dat", "Cannot build: " + Source("c/sound/empty.wav") + " is empty"},
      {"c/sound/folder.wav", "sound_folder.dat",
       "Cannot build: " + Source("c/sound/folder.wav") + " is a folder: select the sound file"},
  };
  for (const NothingCase& c : cases) {
    SCOPED_TRACE(c.source);
    tree_.AddFile("out/" + c.package, "good package");
    BuildResult result = BuildFromPath(Source(c.source));
    EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
    EXPECT_EQ(0u, result.statusText.find(c.status)) << result.statusText;
    EXPECT_EQ("good package", Output(c.package));
    EXPECT_EQ(std::vector<std::string>{c.package}, OutputFiles());
    fs::remove(tree_.root() / "out" / c.package);
  }
}

TEST_F(BuildPackageTest, FailedWriteKeepsTheEarlierPackageAndLeavesNoTemporaryFile) {
  tree_.AddFileOfSize("content/c/fish/Pike/big.bin", 100000);
  tree_.AddFile("out/fish_Pike.dat", "earlier package");
  {
    auto limit = testing_support::LimitFileWrites(50000);
    if (!limit) GTEST_SKIP() << "this platform cannot make writes fail";
    BuildResult result = BuildFromPath(Source("c/fish/Pike/big.bin"));
    EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
    EXPECT_EQ(0u, result.statusText.find("Cannot write package fish_Pike.dat: ")) << result.statusText;
  }
  EXPECT_EQ("earlier package", Output("fish_Pike.dat"));
  EXPECT_EQ(std::vector<std::string>{"fish_Pike.dat"}, OutputFiles());
}

TEST_F(BuildPackageTest, PackageThatCannotBeSavedIsReportedAndNoTemporaryFileStays) {
  tree_.AddFile("content/c/fish/Pike/fish.def", "x1");
  tree_.AddFile("out/fish_Pike.dat/inside", "a folder where the package would go");
  BuildResult result = BuildFromPath(Source("c/fish/Pike/fish.def"));
  EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
  EXPECT_EQ("Cannot create package fish_Pike.dat: a folder has the package's name", result.statusText);
  EXPECT_EQ(std::vector<std::string>{"fish_Pike.dat"}, OutputFiles());
  EXPECT_EQ("a folder where the package would go", Output("fish_Pike.dat/inside"));
}

TEST_F(BuildPackageTest, LongestNamesThatFitAreNotRefused) {
  // Package names of exactly 259 characters pass the package's limits (one
  // more is refused: RefusedBuildsWriteNothing). Whether the file system
  // then stores a name that long decides the rest: most take 255 bytes, and
  // Windows counts the working directory too; where it cannot, the build
  // says so and leaves no temporary file behind.
  const std::string folder(249, 'F'), stem(249, 's');
  tree_.AddFile("out/c/" + folder + "/x", "x");
  tree_.AddFile("out/c/" + stem + ".wav", "wav");
  const std::string sources[] = {WithSeparators("c/" + folder + "/x"), WithSeparators("c/" + stem + ".wav")};
  const std::string packages[] = {"combo_" + folder + ".dat", "sound_" + stem + ".dat"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(packages[i]);
    BuildPlan plan = PlanBuild(sources[i], {});
    EXPECT_TRUE(plan.ready()) << plan.refusal;
    EXPECT_EQ(packages[i], plan.packageFileName);
    std::error_code ignored;
    bool storable = static_cast<bool>(std::ofstream(tree_.root() / "out" / packages[i]));
    fs::remove(tree_.root() / "out" / packages[i], ignored);

    BuildResult result = BuildPackage(plan);
    if (storable) {
      EXPECT_EQ("Created package " + packages[i], result.statusText);
      EXPECT_EQ((std::vector<std::string>{"c", packages[i]}), OutputFiles());
    } else {
      EXPECT_EQ(0u, result.statusText.find("Cannot save package " + packages[i] + ": ")) << result.statusText;
      EXPECT_EQ(std::vector<std::string>{"c"}, OutputFiles());
    }
    fs::remove(tree_.root() / "out" / packages[i], ignored);
  }
}

// Only the item's own names reach the package: below folders of any name
// and at depths past Windows' 260 characters, an item builds in code page
// 1252 to the same bytes as below a short ASCII path.
TEST_F(BuildPackageTest, ItemBuildsTheSameBelowAnyFolderAtAnyDepth) {
  const std::vector<std::string> itemFolders = {"outings", "Lake Trip"};
  auto addItem = [&](std::vector<std::string> above) {
    above.insert(above.end(), itemFolders.begin(), itemFolders.end());
    tree_.AddDeepFile(above, "outing.def", "def");
    tree_.AddDeepFile(above, "readme.txt", "A quiet lake.");
    above.push_back("maps");
    tree_.AddDeepFile(above, "lake.bin", std::string("\0\n\r", 3));
  };
  const std::string tail = "outings/Lake Trip/outing.def";
  addItem({"short"});
  const PlanOptions inCodePage{1252};
  BuildOptions options;
  options.outputFolder = tree_.Path("short-out", true);
  tree_.AddFolder("short-out");
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(tree_.Path("short/" + tail), options, inCodePage).outcome);
  const std::string expected = ReadFileBytes(tree_.root() / "short-out" / "outing_Lake Trip.dat");
  ASSERT_FALSE(expected.empty());

  const char* const names[] = {"\xC5\x81ukasz", "\xE7\x94\xA8\xE6\x88\xB7", "\xC3\x86r\xC3\xB8",
                               "\xF0\x9F\x98\x80"};  // Łukasz, 用户, Ærø, an emoji
  int made = 0;
  for (const char* name : names) {
    for (size_t length : {250, 300, 1000}) {
      const std::string top = std::string(name) + "-" + std::to_string(length);
      SCOPED_TRACE(top);
      // Folders of 'd' below `top` until the source path is `length` long
      // as the platform counts it.
      std::vector<std::string> above{top};
      auto source = [&] {
        std::string path = tree_.Path("");
        for (const std::string& folder : above) path += platform::kPathSeparator + folder;
        return path + platform::kPathSeparator + WithSeparators(tail);
      };
      if (platform::PathLength(source()) + 2 > length) continue;
      for (size_t needed = length - platform::PathLength(source()); needed > 0;) {
        if (needed == 1) {
          above.back() += 'd';
          break;
        }
        size_t step = std::min<size_t>(needed - 1, 100);
        above.push_back(std::string(step, 'd'));
        needed -= step + 1;
      }
      ASSERT_EQ(length, platform::PathLength(source()));
      addItem(above);
      const std::string out = "out-" + std::to_string(++made);
      tree_.AddFolder(out);
      options.outputFolder = tree_.Path(out, true);
      BuildResult result = BuildFromPath(source(), options);
      ASSERT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
      EXPECT_EQ(expected, ReadFileBytes(tree_.root() / out / "outing_Lake Trip.dat"));
    }
  }
  EXPECT_GE(made, 8);  // the temporary folder leaves room for 300 and 1000 at least
}

TEST_F(BuildPackageTest, PackageThatCannotBeCreatedIsReported) {
  tree_.AddFile("content/c/fish/Pike/fish.def", "x1");
  BuildOptions options;
  options.outputFolder = (tree_.root() / "no such folder").string() + platform::kPathSeparator;
  BuildResult result = BuildFromPath(Source("c/fish/Pike/fish.def"), options);
  EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
  EXPECT_EQ(0u,
            result.statusText.find("Cannot create package fish_Pike.dat in " + options.outputFolder + ": "))
      << result.statusText;
  EXPECT_FALSE(fs::exists(tree_.root() / "no such folder"));
}

TEST_F(BuildPackageTest, FewSeparators) {
  // One separator is enough for a sound.
  tree_.AddFile("out/s/splash.wav", "wave");
  BuildResult sound = BuildFromPath(WithSeparators("s/splash.wav"));
  EXPECT_EQ("Created package sound_splash.dat", sound.statusText);
  EXPECT_EQ(HeaderBytes("splash.wav", "sound") + RecordBytes(".", "splash.wav", "wave"),
            Output("sound_splash.dat"));

  // Two separators: the folder kinds walk the path without its file name.
  tree_.AddFile("out/x/Lake/outing.def", "def");
  BuildResult outing = BuildFromPath(WithSeparators("x/Lake/outing.def"));
  EXPECT_EQ("Created package outing_Lake.dat", outing.statusText);
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "outing.def", "def"),
            Output("outing_Lake.dat"));
}

// A name typed in other letters reaches the package as the file system
// stores it: one file gives one package.
TEST_F(BuildPackageTest, SoundNamesTheFileAsStored) {
  tree_.AddFile("content/c/sound/Splash.WAV", "wave");
  std::string typed = Source("c/sound/sPLASH.wav");
  platform::FileIdentity identity;
  if (!platform::IdentifyFile(typed, &identity)) GTEST_SKIP() << "file names here are case-sensitive";
  BuildResult result = BuildFromPath(typed);
  EXPECT_EQ("Created package sound_Splash.dat", result.statusText);
  EXPECT_EQ(HeaderBytes("Splash.WAV", "sound") + RecordBytes(".", "Splash.WAV", "wave"),
            Output("sound_Splash.dat"));
}

// What a watch relies on: the same bytes leave the package in place alone.
TEST_F(BuildPackageTest, AnIdenticalPackageIsLeftAsItWasWhenAsked) {
  struct Case {
    const char* name;
    const char* newContent;  // of readme.txt, which held "abc"
    bool keepIdentical;
    bool expectKept;
  };
  const Case cases[] = {
      {"same bytes, kept", "abc", true, true},
      {"same size, other bytes", "abd", true, false},
      {"other size", "abcd", true, false},
      {"same bytes, not asked", "abc", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string item = "content/" + std::string(c.name) + "/fish/Pike/";
    tree_.AddFile(item + "fish.def", "def");
    tree_.AddFile(item + "readme.txt", "abc");
    BuildOptions options;
    options.keepIdenticalPackage = c.keepIdentical;
    ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(Source(item.substr(8) + "fish.def"), options).outcome);
    // An old time, so that a replaced package shows a new one.
    const fs::path package = tree_.root() / "out" / "fish_Pike.dat";
    const auto old = fs::last_write_time(package) - std::chrono::hours(24);
    fs::last_write_time(package, old);
    platform::FileIdentity before, after;
    ASSERT_TRUE(platform::IdentifyFile(package.string(), &before));

    tree_.AddFile(item + "readme.txt", c.newContent);
    BuildResult result = BuildFromPath(Source(item.substr(8) + "fish.def"), options);
    EXPECT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
    EXPECT_EQ("Created package fish_Pike.dat", result.statusText);
    EXPECT_EQ(2u, result.filesPacked);
    EXPECT_EQ(c.expectKept, result.unchanged);
    ASSERT_TRUE(platform::IdentifyFile(package.string(), &after));
    EXPECT_EQ(c.expectKept, before == after);
    EXPECT_EQ(c.expectKept, fs::last_write_time(package) == old);
    EXPECT_EQ(HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "def") +
                  RecordBytes(".", "readme.txt", c.newContent),
              Output("fish_Pike.dat"));
    EXPECT_EQ(std::vector<std::string>{"fish_Pike.dat"}, OutputFiles());
    fs::remove(package);
  }
}

// What a watch relies on: an item emptied to be filled again (all but its
// selected file, emptied too) keeps its package.
TEST_F(BuildPackageTest, AnEmptyBuildLeavesAPackageWithFilesAsItWasWhenAsked) {
  struct Case {
    const char* name;
    bool filledFirst;  // the package in place holds a file
    bool keepFilled;
    bool expectKept;
  };
  const Case cases[] = {
      {"kept", true, true, true},
      {"not asked", true, false, false},
      {"empty in place", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string item = "content/" + std::string(c.name) + "/fish/Pike/";
    const std::string source = Source(item.substr(8) + "fish.def");
    tree_.AddFile(item + "fish.def", c.filledFirst ? "def" : "");
    ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(source).outcome);
    const std::string before = Output("fish_Pike.dat");
    tree_.AddFile(item + "fish.def", "");

    BuildOptions options;
    options.keepFilledPackage = c.keepFilled;
    BuildResult result = BuildFromPath(source, options);
    EXPECT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
    EXPECT_EQ(0u, result.filesPacked);
    EXPECT_EQ(c.expectKept, result.keptFilled);
    EXPECT_EQ(c.expectKept ? before : HeaderBytes("fish.def", "fish/Pike"), Output("fish_Pike.dat"));
    EXPECT_EQ(std::vector<std::string>{"fish_Pike.dat"}, OutputFiles());
    fs::remove(tree_.root() / "out" / "fish_Pike.dat");
  }
}

TEST_F(BuildPackageTest, ACancelledBuildWritesNothingAndKeepsTheEarlierPackage) {
  const char* sources[] = {"c/fish/Pike/fish.def", "c/sound/splash.wav"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const std::string path = std::string("content/") + source;
    tree_.AddFile(path, "first");
    BuildResult first = BuildFromPath(Source(source));
    ASSERT_EQ(BuildOutcome::kComplete, first.outcome) << first.statusText;
    const std::string earlier = Output(first.packageFileName);

    tree_.AddFile(path, "second");
    std::atomic<bool> cancel{true};
    BuildOptions options;
    options.cancel = &cancel;
    BuildResult result = BuildFromPath(Source(source), options);
    EXPECT_EQ(BuildOutcome::kCancelled, result.outcome);
    EXPECT_EQ("Stopped: package " + first.packageFileName + " was not written", result.statusText);
    EXPECT_EQ(earlier, Output(first.packageFileName));
    EXPECT_EQ(std::vector<std::string>{first.packageFileName}, OutputFiles());
    fs::remove(tree_.root() / "out" / first.packageFileName);
  }
}

}  // namespace
}  // namespace package
