#include "package/build_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "package/build_package.h"
#include "platform/file_system.h"
#include "tests/test_build.h"
#include "tests/test_platform.h"

namespace package {
namespace {

// Path limits count UTF-16 units on Windows, bytes elsewhere.
const std::string kLengthUnit = platform::kPathSeparator == '\\' ? " characters" : " bytes";

namespace fs = std::filesystem;
using testing_support::WithSeparators;

class BuildPlanTest : public testing_support::BuildFixture {
 protected:
  // The plan of `source`, and a build from it: a plan that refuses gives
  // the build its status word for word, and nothing is written.
  BuildPlan PlanAndBuild(const std::string& source, const PlanOptions& options = {}) {
    BuildPlan plan = PlanBuild(source, options);
    BuildResult result = BuildPackage(plan);
    if (!plan.ready()) {
      EXPECT_EQ(plan.status == PlanStatus::kNoSourcePath ? BuildOutcome::kNoStatus : BuildOutcome::kFailed,
                result.outcome);
      EXPECT_EQ(plan.refusal, result.statusText);
      EXPECT_TRUE(OutputFiles().empty());
    }
    return plan;
  }
};

TEST_F(BuildPlanTest, AnEmptySourcePathPlansNothingAndRefusesNothing) {
  BuildPlan plan = PlanAndBuild("");
  EXPECT_EQ(PlanStatus::kNoSourcePath, plan.status);
  EXPECT_EQ("", plan.refusal);
  EXPECT_FALSE(plan.pathPlanned());
}

// What the dialog, the watch and the package name check read from a plan.
TEST_F(BuildPlanTest, APlanNamesTheFolderTheFileAndThePackage) {
  struct Case {
    const char* source;  // below content/
    PackageKind kind;
    const char* folder;  // below content/, with the separator
    const char* fileName;
    const char* packageFileName;
  };
  const Case cases[] = {
      {"c/outings/Lake/outing.def", PackageKind::outing, "c/outings/Lake/", "outing.def", "outing_Lake.dat"},
      {"c/sound/Reel/take.wav", PackageKind::sound, "c/sound/Reel/", "take.wav", "sound_take.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    BuildPlan plan = PlanBuild(Source(c.source), {});
    ASSERT_TRUE(plan.ready()) << plan.refusal;
    EXPECT_EQ(c.kind, plan.kind);
    EXPECT_EQ(Source(c.folder), plan.folder);
    EXPECT_EQ(c.fileName, plan.fileName);
    EXPECT_EQ(c.packageFileName, plan.packageFileName);
    EXPECT_EQ(plan.folder + plan.fileName, plan.sourcePath);
  }
}

// A package beside its item lands in the folder that holds the item folder
// (for a sound, beside the sound file); two paths are one item when they
// build one package from one folder.
TEST_F(BuildPlanTest, BesideTheItemAndTheSameItem) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/maps/a.bin", "a");
  tree_.AddFile("content/c/outings/Lake/notes.txt", "n");
  tree_.AddFile("content/c/sound/take.wav", "w");
  tree_.AddFile("content/c/sound/drop.wav", "w");
  const BuildPlan def = PlanBuild(Source("c/outings/Lake/outing.def"));
  const BuildPlan notes = PlanBuild(Source("c/outings/Lake/notes.txt"));
  const BuildPlan folder = PlanBuild(Source("c/outings/Lake"));
  const BuildPlan map = PlanBuild(Source("c/outings/Lake/maps/a.bin"));
  const BuildPlan take = PlanBuild(Source("c/sound/take.wav"));
  const BuildPlan drop = PlanBuild(Source("c/sound/drop.wav"));
  const BuildPlan missing = PlanBuild(Source("c/sound/none.wav"));
  EXPECT_EQ(Source(WithSeparators("c/outings/")), FolderBesideItem(def));
  EXPECT_EQ(Source(WithSeparators("c/outings/")), FolderBesideItem(folder));
  EXPECT_EQ(Source(WithSeparators("c/outings/Lake/")), FolderBesideItem(map));
  EXPECT_EQ(Source(WithSeparators("c/sound/")), FolderBesideItem(take));
  EXPECT_EQ("", FolderBesideItem(missing));

  EXPECT_TRUE(SameItem(def, notes));
  EXPECT_TRUE(SameItem(def, folder));
  EXPECT_FALSE(SameItem(def, map));  // a combo of the subfolder
  EXPECT_FALSE(SameItem(take, drop));
  EXPECT_TRUE(SameItem(take, PlanBuild(Source("c/sound/take.wav"))));
  EXPECT_FALSE(SameItem(missing, take));
}

// The path as the system resolves it selects the file: relative to the
// working folder, with doubled separators, and on Windows a name typed with
// a trailing dot, in other letters or in its short form; what decides the
// package is the item as it stands on disk.
TEST_F(BuildPlanTest, ThePathAsTheSystemResolvesItDecides) {
  tree_.AddFile("content/c/outings/Lake Trip/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake Trip/empty.txt", "");
  const std::string item = "content/c/outings/Lake Trip";
  const std::string separator(1, platform::kPathSeparator);
  struct Case {
    std::string workingFolder;  // below the tree
    std::string source;
    const char* fileName;  // header line 2
  };
  std::vector<Case> cases = {
      {item, "outing.def", "outing.def"},
      {"content/c/outings", WithSeparators("Lake Trip/outing.def"), "outing.def"},
      // The selected file may be empty: it is not packed, but it selects.
      {"content/c", WithSeparators("outings/Lake Trip/empty.txt"), "empty.txt"},
      {"out", WithSeparators("../content/c/outings/./Lake Trip/empty.txt"), "empty.txt"},
      {"out", Source(WithSeparators("c/outings//Lake Trip//empty.txt")), "empty.txt"},
  };
  if (platform::kPathSeparator == '\\') {
    const std::string shortPath = testing_support::ShortPath(Source("c/outings/Lake Trip/empty.txt"));
    EXPECT_NE("", shortPath) << "no short names here";
    cases.push_back({"out", shortPath, "empty.txt"});
    cases.push_back({"out", Source(WithSeparators("C/OUTINGS/lake trip/EMPTY.TXT")), "empty.txt"});
    cases.push_back({"out", Source(WithSeparators("c/outings./Lake Trip/empty.txt")), "empty.txt"});
    cases.push_back({"out", Source(WithSeparators("c/outings/Lake Trip/empty.txt.")), "empty.txt"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workingFolder + ": " + c.source);
    testing_support::ScopedWorkingDirectory cwd(tree_.root() / fs::u8path(c.workingFolder));
    BuildPlan plan = PlanBuild(c.source);
    ASSERT_TRUE(plan.ready()) << plan.refusal;
    EXPECT_EQ(PackageKind::outing, plan.kind);
    EXPECT_EQ("outing_Lake Trip.dat", plan.packageFileName);
    EXPECT_EQ(c.fileName, plan.header.fileName);
    EXPECT_EQ("outings/Lake Trip", plan.header.contentPath);
    EXPECT_EQ(tree_.Path(item, true), plan.folder);
  }
}

// A selected file that is not there would only name itself in the header:
// refused as a missing item folder is, whose own refusal stays the walk's.
TEST_F(BuildPlanTest, ASelectedFileThatIsNotThereIsRefused) {
  tree_.AddFile("content/c/outings/Lake Trip/outing.def", "def");
  tree_.AddFolder("content/c/sound");
  const std::string dfe = Source("c/outings/Lake Trip/outing.dfe");
  EXPECT_EQ("Cannot build: " + dfe + " is not there", PlanAndBuild(dfe).refusal);
  const std::string wav = Source("c/sound/splash.wav");
  EXPECT_EQ("Cannot build: " + wav + " is not there", PlanAndBuild(wav).refusal);
  {
    testing_support::ScopedWorkingDirectory cwd(tree_.root() / "content/c/outings/Lake Trip");
    EXPECT_EQ("Cannot build: " + dfe + " is not there", PlanAndBuild("outing.dfe").refusal);
  }
  // The walk names an item folder that is not there.
  BuildPlan noFolder = PlanBuild(Source("c/outings/Lkae/outing.def"));
  EXPECT_TRUE(noFolder.ready()) << noFolder.refusal;
  // A path that ends in its separator names the folder, which selects its
  // defining file.
  BuildPlan folder = PlanBuild(Source(WithSeparators("c/outings/Lake Trip/")));
  ASSERT_TRUE(folder.ready()) << folder.refusal;
  EXPECT_EQ("outing_Lake Trip.dat", folder.packageFileName);
  EXPECT_EQ("outing.def", folder.header.fileName);
}

// A folder named itself is its item, however it is named: with a file that
// defines an item when it holds one, in any letter case (its category's
// kind's first), as if that file were selected by hand; else as the folder
// with its separator (header line 2 empty).
TEST_F(BuildPlanTest, ANamedFolderIsItsItem) {
  tree_.AddFile("content/c/outings/Lake/OUTING.def", "def");
  tree_.AddFile("content/c/outings/Lake/notes.txt", "n");
  tree_.AddFile("content/c/fish/Pike/bait.txt", "b");
  tree_.AddFile("content/c/sound/Reel/take.wav", "w");
  tree_.AddFile("content/c/misc/Pack/fish.def", "f");
  tree_.AddFile("content/c/fish/Trip/outing.def", "o");
  tree_.AddFile("content/c/fish/Both/outing.def", "o");
  tree_.AddFile("content/c/fish/Both/fish.def", "f");
  tree_.AddFile("content/c/misc/Box/box.txt", "b");
  tree_.AddFile("content/elsewhere/Real/outing.def", "def");
  const bool linked = testing_support::MakeSymbolicLink(Source("elsewhere/Real"), Source("c/outings/Linked"));
  struct Case {
    std::string source;
    PackageKind kind;
    const char* folder;  // below content/, with the separator
    const char* fileName;
    const char* packageFileName;
  };
  std::vector<Case> cases = {
      {Source("c/outings/Lake"), PackageKind::outing, "c/outings/Lake/", "OUTING.def", "outing_Lake.dat"},
      {Source(WithSeparators("c/outings/Lake/")), PackageKind::outing, "c/outings/Lake/", "OUTING.def",
       "outing_Lake.dat"},
      {Source("c/fish/Pike"), PackageKind::fish, "c/fish/Pike/", "", "fish_Pike.dat"},
      // Any file that defines an item is selected, as it would be by hand.
      {Source("c/misc/Pack"), PackageKind::fish, "c/misc/Pack/", "fish.def", "fish_Pack.dat"},
      {Source("c/fish/Trip"), PackageKind::outing, "c/fish/Trip/", "outing.def", "outing_Trip.dat"},
      // Its category's own defining file comes first.
      {Source("c/fish/Both"), PackageKind::fish, "c/fish/Both/", "fish.def", "fish_Both.dat"},
      {Source("c/misc/Box"), PackageKind::combo, "c/misc/Box/", "", "combo_Box.dat"},
      // A category folder is a combo item of the folder above.
      {Source("c/outings"), PackageKind::combo, "c/outings/", "", "combo_outings.dat"},
  };
  if (linked) {
    cases.push_back({Source("c/outings/Linked"), PackageKind::outing, "c/outings/Linked/", "outing.def",
                     "outing_Linked.dat"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    BuildPlan plan = PlanBuild(c.source);
    ASSERT_TRUE(plan.ready()) << plan.refusal;
    EXPECT_EQ(c.kind, plan.kind);
    EXPECT_EQ(Source(WithSeparators(c.folder)), plan.folder);
    EXPECT_EQ(c.fileName, plan.header.fileName);
    EXPECT_EQ(plan.folder + plan.fileName, plan.sourcePath);
    EXPECT_EQ(c.packageFileName, plan.packageFileName);
  }
  // A sound package holds one sound file, which a folder does not name.
  const std::string reel = Source("c/sound/Reel");
  for (const std::string& source : {reel, reel + platform::kPathSeparator}) {
    EXPECT_EQ("Cannot build: " + reel + " is a folder: select the sound file", PlanAndBuild(source).refusal);
  }
  if (!linked) GTEST_SKIP() << "no links here";
}

// In a double-byte code page a name whose second byte is 0x5C never reaches
// a header line, as it never reaches a record; a combo's item folder, which
// reaches no line, may hold one.
TEST_F(BuildPlanTest, HeaderNamesFollowTheRecordsRuleForTheBackslashByte) {
  const std::string so = "\xE3\x82\xBD", hyou = "\xE8\xA1\xA8";  // 0x83 0x5C and 0x95 0x5C in 932
  tree_.AddFile("content/c/fish/" + hyou + "/fish.def", "def");
  tree_.AddFile("content/c/misc/Pack/" + so + ".txt", "so");
  tree_.AddFile("content/c/misc/" + hyou + "/readme.txt", "r");
  const std::pair<std::string, std::string> cases[] = {
      {"c/fish/" + hyou + "/fish.def",
       "Cannot build: the item folder's name \"" + hyou +
           "\" holds a byte 0x5C, which reads as a backslash in code page 932"},
      {"c/misc/Pack/" + so + ".txt",
       "Cannot build: the selected file's name \"" + so +
           ".txt\" holds a byte 0x5C, which reads as a backslash in code page 932"},
      {"c/misc/" + hyou + "/readme.txt", ""},
  };
  for (const auto& [source, refusal] : cases) {
    SCOPED_TRACE(source);
    BuildPlan plan = PlanAndBuild(Source(source), {932});
    EXPECT_EQ(refusal, plan.refusal);
    EXPECT_EQ(refusal.empty(), plan.ready());
  }
}

// The ignore file is read with the plan; one that cannot be read refuses
// the build, but the path itself still makes a package (a watch waits for
// the file to be mended).
TEST_F(BuildPlanTest, AnIgnoreFileThatCannotBeReadRefusesTheBuildNotThePath) {
  tree_.AddFile("content/c/outings/Lake/outing.def", "def");
  tree_.AddFile("content/c/outings/Lake/.quorvelignore", "*.psd\n");
  BuildPlan read = PlanBuild(Source("c/outings/Lake/outing.def"), {});
  ASSERT_TRUE(read.ready()) << read.refusal;
  ASSERT_NE(nullptr, read.ignore);
  EXPECT_TRUE(read.ignore->Covers("cover.psd", false));

  tree_.AddFile("content/c/outings/Lake/.quorvelignore", "[\n");
  BuildPlan malformed = PlanAndBuild(Source("c/outings/Lake/outing.def"));
  EXPECT_EQ(PlanStatus::kIgnoreFileRefused, malformed.status);
  EXPECT_TRUE(malformed.pathPlanned());
  EXPECT_EQ("outing_Lake.dat", malformed.packageFileName);
  EXPECT_NE(std::string::npos, malformed.refusal.find(".quorvelignore line 1")) << malformed.refusal;
}

// A name the header or the package name would take from the path must be a
// real name: refused before anything is touched.
TEST_F(BuildPlanTest, NamesThatAreNoRealNamesNeverReachTheHeader) {
  std::vector<std::pair<const char*, const char*>> cases = {
      {"c/fish/AUX/fish.def",
       "Cannot build: the item folder's name \"AUX\" cannot stand in a package: it is the device name "
       "\"AUX\""},
  };
  const std::pair<const char*, const char*> trailing[] = {
      {"c/outings/Lake./outing.def",
       "Cannot build: the item folder's name \"Lake.\" cannot stand in a package: it ends in a dot"},
      {"c/outings/Lake/outing.def ",
       "Cannot build: the selected file's name \"outing.def \" cannot stand in a package: it ends in a "
       "space"},
      {"c/sound/Reel/take.wav.",
       "Cannot build: the selected file's name \"take.wav.\" cannot stand in a package: it ends in a "
       "dot"},
  };
  // Windows resolves a trailing dot or space away: the name that reaches the
  // package is the one it stores.
  if (platform::kPathSeparator != '\\') cases.insert(cases.end(), std::begin(trailing), std::end(trailing));
  for (const auto& [source, status] : cases) {
    SCOPED_TRACE(source);
    BuildPlan plan = PlanAndBuild(Source(source));
    EXPECT_EQ(PlanStatus::kPathRefused, plan.status);
    EXPECT_EQ(status, plan.refusal);
  }
}

TEST_F(BuildPlanTest, RefusedBuildsWriteNothing) {
  struct RefusalCase {
    std::string source;
    std::string status;
  };
  // Relative to the working folder "out", as the system resolves them.
  const std::string out = tree_.Path("out", true);
  const RefusalCase cases[] = {
      {"outing.def", "Cannot build: " + out + "outing.def is not there"},
      {"/Lake", "Cannot build: select a file inside the item folder"},
      {"c/sound/*.wav",
       "Cannot build: " + out + WithSeparators("c/sound/*.wav") + " holds a wildcard (* or ?)"},
      {"c/x/take?.mp3",
       "Cannot build: " + out + WithSeparators("c/x/take?.mp3") + " holds a wildcard (* or ?)"},
      {"c/fish/a*b/x.txt",
       "Cannot build: package name fish_a*b.dat holds a character that file names cannot hold"},
      {"c/fish/a:b/x.txt",
       "Cannot build: package name fish_a:b.dat holds a character that file names cannot hold"},
      {"c/x/a|b<c>/x.txt",
       "Cannot build: package name combo_a|b<c>.dat holds a character that file names cannot hold"},
      {"c/fish/a\x7F/x.txt",
       "Cannot build: package name fish_a\\x7f.dat holds a character that file names cannot hold"},
      {"c/x/q\"\x01/x.txt", "Cannot build: the source path " + out + WithSeparators("c/x/q\"\\x01/x.txt") +
                                " holds the control character 0x01"},
      // A line feed in the selected file's name would forge records after
      // the header.
      {"c/outings/Item/outing.def\nouting\nsd\n.\nevil.dll\n4\nEVIL",
       "Cannot build: the source path " + out +
           WithSeparators("c/outings/Item/outing.def\\x0aouting\\x0asd\\x0a.\\x0aevil.dll\\x0a4\\x0aEVIL") +
           " holds the control character 0x0A"},
      // Short enough for the path limits of every platform.
      {"c/" + std::string(250, 'F') + "/x",
       "Cannot build: the item folder's name is too long for a package name"},
      {"c/" + std::string(250, 's') + ".wav",
       "Cannot build: the sound file's name is too long for a package name"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.source);
    BuildPlan plan = PlanAndBuild(WithSeparators(c.source));
    EXPECT_EQ(PlanStatus::kPathRefused, plan.status);
    EXPECT_EQ(c.status, plan.refusal);
    EXPECT_FALSE(plan.pathPlanned());
  }
}

// The dialog keeps a dropped path out of its box when the plan refuses its
// text: that refusal must read as the build's own, and a path one
// character too long is refused whole, never cut to a piece that names
// another file.
TEST_F(BuildPlanTest, TextRefusalsReadAsTheBuildsOwn) {
  struct FitCase {
    unsigned codePage;
    std::string source;
    std::string refusedFor;  // what the refusal names; "" when it fits
  };
  // The limit holds for the path as the system resolves it: absolute.
  const std::string stem = tree_.Path("out", true) + WithSeparators("c/outings/");
  const std::string longest = stem + std::string(platform::kMaxPathLength - stem.size(), 'L');
  const FitCase cases[] = {
      {1252, WithSeparators("c/outings/\xC3\x89t\xC3\xA9/outing.def"), ""},          // Été
      {1252, WithSeparators("c/outings/\xC5\x81odz/outing.def"), "code page 1252"},  // Łodz
      {1250, WithSeparators("c/outings/\xC5\x81odz/outing.def"), ""},
      {1252, WithSeparators("c/sound/\xE2\x98\x83.wav"), "code page 1252"},  // a snowman
      // Windows names are UTF-16: no such name can be resolved there.
      {1252, "c/x/bad\xFFutf8/x.txt",
       platform::kPathSeparator == '\\' ? "not valid UTF-8" : "code page 1252"},
      {65000, WithSeparators("c/outings/Lake/outing.def"), "code page 65000"},  // no such code page
      {1252, longest, ""},
      {1252, longest + "x", "longer than " + std::to_string(platform::kMaxPathLength) + kLengthUnit},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 60) + " in code page " + std::to_string(c.codePage));
    BuildPlan plan = PlanAndBuild(c.source, {c.codePage});
    EXPECT_EQ(!c.refusedFor.empty(), plan.status == PlanStatus::kTextRefused) << plan.refusal;
    if (c.refusedFor.empty()) {
      EXPECT_EQ("", plan.refusal);
      continue;
    }
    EXPECT_NE(std::string::npos, plan.refusal.find(c.refusedFor)) << plan.refusal;
  }
  // Either separator is shown as the build shows it.
  BuildPlan plan = PlanAndBuild("c/outings/\xC5\x81odz/outing.def", {1252});
  EXPECT_EQ(PlanStatus::kTextRefused, plan.status);
  EXPECT_NE(std::string::npos, plan.refusal.find(WithSeparators("c/outings/\xC5\x81odz/outing.def")))
      << plan.refusal;
}

TEST_F(BuildPlanTest, BackslashInANameIsRefusedWhereItIsNoSeparator) {
  if (platform::kPathSeparator == '\\') GTEST_SKIP() << "the backslash separates names here";
  BuildPlan plan = PlanAndBuild("c/x/y/a\\b.wav");
  EXPECT_EQ("Cannot build: package name sound_a\\\\b.dat holds a character that file names cannot hold",
            plan.refusal);
}

TEST_F(BuildPlanTest, SourcePathBeyondThePlatformLimitIsRefused) {
  std::string source = "c";
  while (source.size() <= platform::kMaxPathLength)
    source += std::string(1, platform::kPathSeparator) + "abcdefgh";
  source += std::string(1, platform::kPathSeparator) + "x.wav";
  BuildPlan plan = PlanAndBuild(source);
  EXPECT_EQ(PlanStatus::kTextRefused, plan.status);
  EXPECT_EQ("Cannot build: the source path is longer than " + std::to_string(platform::kMaxPathLength) +
                kLengthUnit,
            plan.refusal);
}

TEST_F(BuildPlanTest, ItemFolderPathBeyondTheRootLimitIsRefused) {
  // The walk root, the path without its file name, may be at most
  // kMaxRootLength long; with the file name the path itself still fits.
  const std::string separator(1, platform::kPathSeparator);
  std::string root = tree_.Path("out", true) + "c" + separator;
  while (root.size() + 101 <= platform::kMaxRootLength) root += std::string(100, 'a') + separator;
  root += std::string(platform::kMaxRootLength - root.size(), 'b') + separator;
  ASSERT_EQ(platform::kMaxRootLength + 1, root.size());
  ASSERT_LE(root.size() + 1, platform::kMaxPathLength);
  BuildPlan plan = PlanAndBuild(root + "x");
  EXPECT_EQ(PlanStatus::kPathRefused, plan.status);
  EXPECT_EQ("Cannot build: the item folder's path is longer than " +
                std::to_string(platform::kMaxRootLength) + kLengthUnit,
            plan.refusal);
}

}  // namespace
}  // namespace package
