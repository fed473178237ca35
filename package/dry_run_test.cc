/*
 * Holds the dry run to the real build by running both over the same temporary tree. Randomly made
 * items compare the two result by result, with the package read back from disk and matched against
 * the records the dry run reports. Fixed trees then cover output folders that refuse, entries
 * passed over silently, and items that cannot be planned. Where an output folder must stay empty,
 * the dry run goes first or both runs are expected to fail. A last table checks which names look
 * like work files.
 */
#include "package/dry_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "package/display_text.h"
#include "package/package_reader.h"
#include "package/work_files.h"
#include "platform/file_system.h"
#include "tests/test_build.h"
#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::BuildFromPath;
using testing_support::TestTree;

const std::string kSep(1, platform::kPathSeparator);

// The random item lists its files with '/', while a package spells its paths with '\'.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The common form of a record read from a package and one told by a dry run; the equality operator
// lets EXPECT_EQ compare whole vectors, order included.
struct PackedRecord {
  std::string path;
  uint64_t size;
  bool operator==(const PackedRecord& o) const { return path == o.path && size == o.size; }
};

// The checks are EXPECTs because gtest's ASSERT macros return without a value and so cannot stand
// in a function that returns one. Code page 1252 has to match the one the test builds with, or
// names would be read back differently.
std::vector<PackedRecord> ReadRecords(const std::string& packagePath) {
  platform::CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open(1252, &error)) << error;
  FileSource source;
  EXPECT_TRUE(source.Open(packagePath, &error)) << error;
  PackageReader reader(&source, &page);
  PackageHeader header;
  PackageRecord record;
  std::vector<PackedRecord> records;
  if (reader.ReadHeader(&header)) {
    while (reader.Next(&record)) records.push_back({record.ShownPath(), record.size});
  }
  // Next returning false ends the loop at the last record and at a fault alike; only this check
  // tells a damaged package from a complete one.
  EXPECT_FALSE(reader.failed()) << reader.fault().message;
  return records;
}

std::vector<PackedRecord> DryRecords(const DryRun& run) {
  std::vector<PackedRecord> records;
  for (const DryRunRecord& record : run.records) records.push_back({record.path, record.size});
  return records;
}

// A random item: folders and files whose names, sizes and ignore file take
// every road a walk can take: packed, left out with a word, passed over
// without one, ignored, below an ignored folder.
struct RandomItem {
  std::vector<std::string> files;  // relative, '/' between names
};

RandomItem MakeRandomItem(const TestTree& tree, const std::string& item, unsigned seed) {
  std::mt19937 random(seed);
  // The generator's sequence is fixed by the C++ standard and the remainder is taken by hand, so a
  // seed named in a failure makes the same choices with another standard library. Adding or moving
  // a draw changes every choice after it.
  auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const char* folders[] = {"maps", "art", "deep", "x", ".git", "cache", "keep"};
  const char* names[] = {"readme.txt", "a",        "empty.txt", "cover.psd",       "Thumbs.db", "notes.bak",
                         "data.bin",   "keep.psd", "old~",      "\xC5\x81odz.txt", "x.tmp",     "mesh.blend"};
  // No entry of the folder table is also a file name, so no path is ever wanted as both. The
  // ignore lines keep this order when drawn: "!keep.psd" comes after "*.psd" if both are in.
  const char* ignoreLines[] = {"*.psd", "cache/", "!keep.psd", "/notes.bak", "deep/**", "**/x.tmp", "# note"};
  RandomItem result;
  std::string ignore;
  for (const char* line : ignoreLines) {
    if (random() % 2) ignore += std::string(line) + "\n";
  }
  // About one item in four gets no ignore file; one that is written may still be empty, when no
  // line was drawn.
  if (random() % 4 != 0) tree.AddFile(item + "/.quorvelignore", ignore);
  tree.AddFile(item + "/outing.def", "lake");
  result.files.push_back("outing.def");
  for (int i = 0; i < 25; ++i) {
    std::string folder;
    // Zero to two folders deep, such as "", "art/" or "maps/deep/".
    for (size_t depth = pick(3); depth > 0; --depth) folder += std::string(folders[pick(7)]) + "/";
    std::string relative = folder + names[pick(12)];
    // A path drawn twice is skipped, so an item can end up with fewer than 25 drawn files.
    if (std::find(result.files.begin(), result.files.end(), relative) != result.files.end()) continue;
    // A path containing "empty" gets 0 bytes, about one in five of the others 70000 to 70008, and
    // the rest 0 to 299, so other names can be empty too.
    size_t size = relative.find("empty") != std::string::npos ? 0
                  : pick(5) == 0                              ? 70000 + pick(9)
                                                              : pick(300);
    tree.AddFileOfSize(item + "/" + relative, size);
    result.files.push_back(relative);
  }
  return result;
}

TEST(DryRun, TellsExactlyWhatTheBuildWritesAndLeavesOut) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestTree tree;
    const std::string item = "c/outings/Lake";
    RandomItem made = MakeRandomItem(tree, item, seed);
    tree.AddFolder("out");
    // Windows-1252 has no character for U+0141, the first letter of one of the drawn names.
    const PlanOptions inCodePage{1252};
    BuildOptions options;
    options.outputFolder = tree.Path("out", true);
    const std::string source = tree.Path(item + "/outing.def");

    // The dry run has to come before the build, or the package would already lie in the folder
    // that is checked for being empty.
    DryRun dry = DryRunBuild(PlanBuild(source, inCodePage), options);
    EXPECT_TRUE(testing_support::ListFolder(tree.root() / "out").empty()) << "a dry run wrote something";
    BuildResult built = BuildFromPath(source, options, inCodePage);

    ASSERT_EQ(built.outcome, dry.build.outcome) << built.statusText;
    EXPECT_EQ(built.statusText, dry.build.statusText);
    EXPECT_EQ(built.leftOut, dry.build.leftOut);
    EXPECT_EQ(built.filesPacked, dry.build.filesPacked);
    EXPECT_EQ(built.bytesPacked, dry.build.bytesPacked);
    EXPECT_EQ(built.ignored.size(), dry.build.ignored.size());
    // Folder and file name are joined as they are, so outputFolder must end with a separator.
    EXPECT_EQ(ReadRecords(options.outputFolder + built.packageFileName), DryRecords(dry));
    EXPECT_STREQ("outing", dry.kind);
    EXPECT_EQ("outings/Lake", dry.contentPath);

    // Named omissions are the build's left-out list, word for word.
    std::vector<std::string> named;
    for (const Omission& omission : dry.build.omissions) {
      if (!omission.passedOver) named.push_back(omission.path + ": " + omission.reason);
    }
    EXPECT_EQ(built.leftOut, named);

    // Every file of the item is a record, an omission, ignored, or below
    // an ignored or omitted folder: nothing goes without a word.
    for (const std::string& file : made.files) {
      // Omissions and ignored entries carry the full path as shown on this platform, records the
      // path inside the item with backslashes, so each file is looked up in two spellings.
      const std::string shown = DisplayText(tree.Path(item + "/" + file));
      const std::string inPackage = DisplayPackageText(Backslashed(file));
      bool told = std::any_of(dry.records.begin(), dry.records.end(),
                              [&](const DryRunRecord& r) { return r.path == inPackage; });
      for (const Omission& omission : dry.build.omissions) {
        // rfind at position 0 tests for a prefix. The added separator keeps an omitted folder "x"
        // from also accounting for a file "x.tmp" beside it.
        told = told || omission.path == shown || shown.rfind(omission.path + kSep, 0) == 0;
      }
      for (const IgnoredEntry& ignored : dry.build.ignored) {
        told = told || ignored.path == shown || shown.rfind(ignored.path, 0) == 0;
      }
      EXPECT_TRUE(told) << file << " is neither packed nor told of";
    }
  }
}

// An output folder that cannot take the package refuses the dry run as it
// refuses the build, in the same words; neither writes anything.
TEST(DryRun, RefusesAnOutputFolderAsTheBuildDoes) {
  struct Case {
    const char* what;
    const char* outputFolder;  // below the tree
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(const TestTree& tree);
  } const cases[] = {
      {"a folder that is not there", "missing/dir", [](const TestTree&) {}},
      {"a file", "file", [](const TestTree& tree) { tree.AddFile("file", "not a folder"); }},
      {"a folder that has the package's name", "out",
       [](const TestTree& tree) { tree.AddFile("out/fish_Pike.dat/inside", "a folder"); }},
      // As root, or where the folder's permissions do not bind, both go on.
      {"a folder that takes no new file", "readonly",
       [](const TestTree& tree) {
         tree.AddFolder("readonly");
         std::filesystem::permissions(tree.root() / "readonly", std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::owner_exec);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree tree;
    tree.AddFile("c/fish/Pike/fish.def", "fish");
    c.prepare(tree);
    BuildOptions options;
    options.outputFolder = tree.Path(c.outputFolder, true);
    // One plan serves both runs, made after the case has prepared the tree.
    const BuildPlan plan = PlanBuild(tree.Path("c/fish/Pike/fish.def"));
    DryRun dry = DryRunBuild(plan, options);
    BuildResult built = BuildPackage(plan, options);
    EXPECT_EQ(built.outcome, dry.build.outcome);
    EXPECT_EQ(built.statusText, dry.build.statusText);
    // Conditional because the read-only folder may accept the package after all; the comparisons
    // above hold either way.
    if (built.outcome == BuildOutcome::kFailed) {
      EXPECT_EQ(
          0u, built.statusText.find("Cannot create package fish_Pike.dat in " + options.outputFolder + ": "))
          << built.statusText;
      EXPECT_TRUE(dry.records.empty());
    }
    // Entries cannot be removed from a folder without write permission, so it is given back before
    // the tree goes out of scope. The checks above are EXPECTs, so a failed one does not skip
    // this.
    if (std::string(c.outputFolder) == "readonly")
      std::filesystem::permissions(tree.root() / "readonly", std::filesystem::perms::owner_all);
  }
}

TEST(DryRun, NamesWhatABuildPassesOverWithoutAWord) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFile("c/outings/Lake/a", "one-byte name");
  tree.AddFile("c/outings/Lake/empty.txt", "");
  tree.AddFile("c/outings/Lake/x/inside.txt", "below a one-byte folder");
  tree.AddFile("c/outings/Lake/.quorvelignore", "# nothing yet\n");
  tree.AddFile("c/outings/Lake/Thumbs.db", "thumbs");
  tree.AddFile("c/outings/Lake/.git/HEAD", "ref");
  const PlanOptions inCodePage{1252};
  BuildOptions options;
  // The package goes into the item folder itself: once there, it is passed
  // over as well.
  options.outputFolder = tree.Path("c/outings/Lake", true);
  const std::string source = tree.Path("c/outings/Lake/outing.def");
  // This build puts outing_Lake.dat into the item folder, which the dry run below must then report
  // as passed over.
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(source, options, inCodePage).outcome);

  DryRun dry = DryRunBuild(PlanBuild(source, inCodePage), options);
  EXPECT_EQ(BuildOutcome::kComplete, dry.build.outcome);
  EXPECT_EQ("Created package outing_Lake.dat", dry.build.statusText);
  std::vector<std::string> told;
  for (const Omission& omission : dry.build.omissions) {
    EXPECT_TRUE(omission.passedOver) << omission.path;
    // Keeps only the last name of the path, so the entry for the one-byte folder reads "x: a name
    // of one byte is never packed". The file inside it gets no line of its own.
    told.push_back(omission.path.substr(omission.path.rfind(platform::kPathSeparator) + 1) + ": " +
                   omission.reason);
  }
  // Sorted so that the expected list does not depend on the order of the walk.
  std::sort(told.begin(), told.end());
  EXPECT_EQ((std::vector<std::string>{".quorvelignore: the ignore file is never packed",
                                      "a: a name of one byte is never packed", "empty.txt: empty",
                                      "outing_Lake.dat: the package this build writes",
                                      "x: a name of one byte is never packed"}),
            told);
  // Work files that ship are hinted at with the line that would keep them
  // out; an ignored one is not.
  ASSERT_EQ(2u, dry.build.hints.size());
  EXPECT_EQ(DisplayText(tree.Path("c/outings/Lake/.git", true)), dry.build.hints[0].path);
  EXPECT_EQ(".git/", dry.build.hints[0].pattern);
  EXPECT_EQ(DisplayText(tree.Path("c/outings/Lake/Thumbs.db")), dry.build.hints[1].path);
  EXPECT_EQ("Thumbs.db", dry.build.hints[1].pattern);

  // Both work files are now ignored, so the hints go away and two ignored entries take their
  // place. The item is planned again after the change.
  tree.AddFile("c/outings/Lake/.quorvelignore", "Thumbs.db\n.git/\n");
  dry = DryRunBuild(PlanBuild(source, inCodePage), options);
  EXPECT_TRUE(dry.build.hints.empty());
  ASSERT_EQ(2u, dry.build.ignored.size());
  EXPECT_EQ(".git/", dry.build.ignored[0].rule);
  // Lines count from 1, and ".git/" is the second. Its entry still comes first, so the entries do
  // not follow the order of the rules.
  EXPECT_EQ(2u, dry.build.ignored[0].line);
}

TEST(DryRun, RefusesAsTheBuildRefusesAndWritesNothing) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  // The second pattern opens a bracket that is never closed.
  tree.AddFile("c/outings/Lake/.quorvelignore", "*.psd\n[abc\n");
  tree.AddFolder("out");
  BuildOptions options;
  options.outputFolder = tree.Path("out", true);
  // Two refusals: an item with that ignore file, and a definition directly under the root with no
  // folder above it.
  for (const std::string& source : {tree.Path("c/outings/Lake/outing.def"), std::string("/outing.def")}) {
    DryRun dry = DryRunBuild(PlanBuild(source), options);
    BuildResult built = BuildFromPath(source, options);
    EXPECT_EQ(BuildOutcome::kFailed, dry.build.outcome);
    EXPECT_EQ(built.statusText, dry.build.statusText);
    EXPECT_TRUE(dry.records.empty());
  }
  // Checked after the loop, so it covers the dry runs and the real builds of both sources.
  EXPECT_TRUE(testing_support::ListFolder(tree.root() / "out").empty());
}

// The rows fix three rules: letter case does not matter, folders in front of the name do not
// hinder a match, and ".git" counts only as a folder. The pattern comes back in its own spelling,
// so "maps/thumbs.DB" gives "Thumbs.db".
TEST(WorkFiles, LookAlikesOfTheTable) {
  const struct {
    const char* path;
    bool isFolder;
    const char* pattern;  // nullptr: looks like content
  } cases[] = {
      {"art/cover.PSD", false, "*.psd"},
      {"scene.blend", false, "*.blend"},
      {"scene.Blend1", false, "*.blend1"},
      {"maps/thumbs.DB", false, "Thumbs.db"},
      {"~", false, "*~"},
      {"notes.bak", false, "*.bak"},
      {"notes.txt~", false, "*~"},
      {"maps/Thumbs.db", false, "Thumbs.db"},
      {"desktop.ini", false, "desktop.ini"},
      {".DS_Store", false, ".DS_Store"},
      {".git", true, ".git/"},
      {".git", false, nullptr},
      {"combo_Old.dat", false, "combo_*.dat"},
      {"outing_Lake.dat", false, "outing_*.dat"},
      {"lake.dat", false, nullptr},
      {"readme.txt", false, nullptr},
  };
  for (const auto& c : cases) {
    const WorkFileLook* look = LooksLikeWorkFile(c.path, c.isFolder);
    if (c.pattern == nullptr) {
      EXPECT_EQ(nullptr, look) << c.path;
    } else {
      // An ASSERT, since the next line reads through the pointer; a failure here ends the test and
      // leaves the later rows untried.
      ASSERT_NE(nullptr, look) << c.path;
      EXPECT_STREQ(c.pattern, look->pattern);
    }
  }
}

}  // namespace
}  // namespace package
