// The item folder's ignore file through the build and diff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/build_package.h"
#include "package/package_diff.h"
#include "tests/test_build.h"
#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::BuildFromPath;
using testing_support::HeaderBytes;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::TestTree;

// Makes `folder` in the tree and returns options that differ from the defaults only in writing
// there. The tests read the finished package back from the same folder under the tree's root.
BuildOptions Into(const TestTree& tree, const std::string& folder) {
  BuildOptions options;
  options.outputFolder = tree.Path(folder, true);
  tree.AddFolder(folder);
  return options;
}

// Each pattern meets one kind of rule: a name in another letter case, a wildcard, an exception, a
// folder and a name tied to the item folder. The result must be complete, and must list what was
// ignored together with the rule that did it.
TEST(IgnoreFile, KeepsWhatItMatchesOutWithoutMakingTheBuildIncomplete) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFile("c/outings/Lake/Thumbs.db", "thumbs");
  tree.AddFile("c/outings/Lake/art/cover.psd", "layers");
  tree.AddFile("c/outings/Lake/art/keep.psd", "kept");
  // What a build would leave out with a word is no omission once ignored,
  // and nothing inside an ignored folder is looked at.
  tree.AddFileOfSize("c/outings/Lake/raw/huge.bin", 20000001);
  tree.AddFile("c/outings/Lake/raw/\xC5\x81odz.txt", "not in 1252");
  tree.AddFile("c/outings/Lake/scratch.bin", "scratch");
  tree.AddFile("c/outings/Lake/.quorvelignore",
               "# work files\nthumbs.DB\n*.psd\n!keep.psd\nraw/\n/scratch.bin\n");
  BuildOptions options = Into(tree, "out");

  BuildResult result = BuildFromPath(tree.Path("c/outings/Lake/outing.def"), options);
  EXPECT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
  EXPECT_EQ("Created package outing_Lake.dat", result.statusText);
  EXPECT_TRUE(result.leftOut.empty());
  EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake") + RecordBytes("art\\", "keep.psd", "kept") +
                RecordBytes(".", "outing.def", "lake"),
            ReadFileBytes(tree.root() / "out" / "outing_Lake.dat"));
  // Flattens each entry to path, line and rule, so that one comparison covers all three and the
  // order too.
  std::vector<std::string> ignored;
  for (const IgnoredEntry& entry : result.ignored)
    ignored.push_back(entry.path + " " + std::to_string(entry.line) + " " + entry.rule);
  const std::string sep(1, platform::kPathSeparator);
  // The order passes over letter case, or Thumbs.db would come first. The folder raw stands once
  // for itself, with no entry for the two files in it.
  EXPECT_EQ((std::vector<std::string>{tree.Path("c/outings/Lake/art/cover.psd") + " 3 *.psd",
                                      tree.Path("c/outings/Lake/raw", true) + " 5 raw/",
                                      tree.Path("c/outings/Lake/scratch.bin") + " 6 /scratch.bin",
                                      tree.Path("c/outings/Lake/Thumbs.db") + " 2 thumbs.DB"}),
            ignored);
}

TEST(IgnoreFile, WithoutOneOrWithOnlyCommentsTheBytesAreTheSame) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFile("c/outings/Lake/maps/b.txt", "btwo");
  tree.AddFile("c/outings/Lake/maps/.quorvelignore", "only the item folder's file counts");
  // Both builds name their package outing_Lake.dat, so each needs a folder of its own, or the
  // second would write over the bytes it is compared with.
  BuildOptions before = Into(tree, "before");
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(tree.Path("c/outings/Lake/outing.def"), before).outcome);

  // The ignore file itself is never packed.
  tree.AddFile("c/outings/Lake/.quorvelignore", "\xEF\xBB\xBF# nothing to ignore yet\r\n\r\n");
  BuildOptions after = Into(tree, "after");
  BuildResult result = BuildFromPath(tree.Path("c/outings/Lake/outing.def"), after);
  ASSERT_EQ(BuildOutcome::kComplete, result.outcome);
  EXPECT_TRUE(result.ignored.empty());
  // A byte order mark, a comment and a blank line leave no rule, and the result must then look as
  // it does with no ignore file.
  EXPECT_FALSE(result.ignoreRules);
  EXPECT_EQ(ReadFileBytes(tree.root() / "before" / "outing_Lake.dat"),
            ReadFileBytes(tree.root() / "after" / "outing_Lake.dat"));
}

TEST(IgnoreFile, ABuildIsRefusedRatherThanPackWhatWasMeantToStayOut) {
  TestTree tree;
  BuildOptions options = Into(tree, "out");
  tree.AddFile("c/fish/Pike/.quorvelignore", "*.bak\n\n*.ps[d\n");
  tree.AddFolder("c/fish/Perch/.quorvelignore");
  // One byte more than 1 << 20, which is 1048576. The bytes are all '#', a single comment if they
  // were read, so nothing but the size can refuse this file.
  tree.AddFile("c/fish/Bream/.quorvelignore", std::string((1 << 20) + 1, '#'));
  const struct {
    const char* item;
    std::string status;
  } cases[] = {
      {"c/fish/Pike", "Cannot build: " + tree.Path("c/fish/Pike/.quorvelignore") +
                          " line 3: a '[' that is not closed in \"*.ps[d\""},
      {"c/fish/Perch", "Cannot build: the ignore file " + tree.Path("c/fish/Perch/.quorvelignore") +
                           " cannot be read: it is not a file"},
      {"c/fish/Bream", "Cannot build: the ignore file " + tree.Path("c/fish/Bream/.quorvelignore") +
                           " cannot be read: larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    tree.AddFile(std::string(c.item) + "/fish.def", "fish");
    tree.AddFile(std::string(c.item) + "/secret.psd", "layers");
    BuildResult result = BuildFromPath(tree.Path(std::string(c.item) + "/fish.def"), options);
    EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
    EXPECT_EQ(c.status, result.statusText);
    // The three items share one output folder, so a package left by any of these builds would show
    // here.
    EXPECT_TRUE(testing_support::ListFolder(tree.root() / "out").empty());
  }
}

// Every way an editor saves the file reads as the same rules, under any
// letter case of its name; what is no text refuses the build.
TEST(IgnoreFile, ReadsEveryEncodingAnEditorSavesAndRefusesWhatIsNoText) {
  using namespace std::string_literals;
  TestTree tree;
  BuildOptions options = Into(tree, "out");
  const struct {
    const char* name;
    // A std::string, because the sixth case holds NUL bytes at which a char pointer would end; the
    // s suffix on that literal keeps them. In the seventh, 0xE9 opens a three-byte UTF-8 sequence
    // that a line feed breaks off. Only the mark in front makes that a fault, since unmarked bytes
    // are taken as they are.
    std::string bytes;
    const char* refusal;  // after the file's path; nullptr: the build ignores cover.psd
  } cases[] = {
      {".quorvelignore", testing_support::Utf16WithMark(u"# work\r\n*.psd\r\n", true), nullptr},
      {".quorvelignore", testing_support::Utf16WithMark(u"# work\r\n*.psd\r\n", false), nullptr},
      {".quorvelignore", "# work\r*.psd\r", nullptr},
      {".QuorvelIgnore", "*.psd\n", nullptr},
      {".QUORVELIGNORE", "\xEF\xBB\xBF*.psd\n", nullptr},
      {".quorvelignore", "*\0.\0p\0s\0d\0\r\0\n\0"s,
       " line 1: a NUL byte: save the file as UTF-8, or as UTF-16 with a byte order mark"},
      {".quorvelignore", "\xEF\xBB\xBF*.ps\xE9\n",
       " line 1: bytes that are not UTF-8, which its byte order mark says it is"},
  };
  int item = 0;
  for (const auto& c : cases) {
    // A new folder for each case keeps ignore files that differ only in letter case apart, since
    // two in one folder refuse the build. It also gives each package its own name,
    // outing_Lake1.dat and so on, in the shared output folder.
    const std::string folder = "c/outings/Lake" + std::to_string(++item) + "/";
    SCOPED_TRACE(folder + c.name);
    tree.AddFile(folder + "outing.def", "lake");
    tree.AddFile(folder + "cover.psd", "layers");
    tree.AddFile(folder + c.name, c.bytes);
    BuildResult result = BuildFromPath(tree.Path(folder + "outing.def"), options);
    if (c.refusal) {
      EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
      EXPECT_EQ("Cannot build: " + tree.Path(folder + c.name) + c.refusal, result.statusText);
      continue;
    }
    ASSERT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
    // Only cover.psd counts as ignored; the ignore file is neither listed here nor packed below.
    EXPECT_EQ(1u, result.ignored.size());
    EXPECT_EQ(HeaderBytes("outing.def", "outings/Lake" + std::to_string(item)) +
                  RecordBytes(".", "outing.def", "lake"),
              ReadFileBytes(tree.root() / "out" / ("outing_Lake" + std::to_string(item) + ".dat")));
  }
}

// Two names that differ in letter case alone: which one counts would
// depend on the platform.
TEST(IgnoreFile, TwoInOneFolderRefuseTheBuild) {
  TestTree tree;
  BuildOptions options = Into(tree, "out");
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  tree.AddFile("c/fish/Pike/.quorvelignore", "*.psd\n");
  tree.AddFile("c/fish/Pike/.QuorvelIgnore", "*.bak\n");
  // With fish.def there should be three entries. A file system that ignores letter case keeps only
  // one of the two ignore files, and then there is nothing to test.
  if (testing_support::ListFolder(tree.root() / "c/fish/Pike").size() < 3)
    GTEST_SKIP() << "the file system takes both names for one file";
  BuildResult result = BuildFromPath(tree.Path("c/fish/Pike/fish.def"), options);
  EXPECT_EQ(BuildOutcome::kFailed, result.outcome);
  // The names come in byte order, capital 'Q' before small 'q', although the files were made the
  // other way round.
  EXPECT_EQ("Cannot build: " + tree.Path("c/fish/Pike", true) +
                " holds 2 ignore files, .QuorvelIgnore and .quorvelignore: keep one",
            result.statusText);
  EXPECT_TRUE(testing_support::ListFolder(tree.root() / "out").empty());
}

// One package is compared three times while the ignore file changes: with the same rules, with a
// narrower rule and with one that cannot be parsed. Each PlanBuild call comes after the change it
// is to see.
TEST(IgnoreFile, DiffComparesWithWhatABuildWouldWrite) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFile("c/outings/Lake/cover.psd", "layers");
  tree.AddFile("c/outings/Lake/.quorvelignore", "*.psd\n");
  BuildOptions options = Into(tree, "out");
  const std::string source = tree.Path("c/outings/Lake/outing.def");
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(source, options).outcome);

  const std::string package = tree.Path("out/outing_Lake.dat");
  const PlanOptions inCodePage{1252};
  // Filled by the listener and never cleared between the diffs, so the later check for cover.psd
  // alone also proves that the first diff reported no record.
  std::vector<std::string> added;
  DiffListener listener;
  listener.record = [&](const RecordDifference& d) { added.push_back(d.shownPath); };

  // A new work file that the rules keep out changes nothing.
  tree.AddFile("c/outings/Lake/sketch.psd", "more layers");
  DiffResult same = DiffPackage(package, PlanBuild(source, inCodePage), listener);
  EXPECT_EQ(DiffOutcome::kIdentical, same.outcome) << same.error;
  // cover.psd and the new sketch.psd, both kept out by "*.psd".
  EXPECT_EQ(2u, same.build.ignored.size());

  // The new rule no longer covers cover.psd, so a build would now pack it although the package
  // lacks it. sketch.psd stays ignored and is no difference.
  tree.AddFile("c/outings/Lake/.quorvelignore", "sketch.psd\n");
  DiffResult different = DiffPackage(package, PlanBuild(source, inCodePage), listener);
  EXPECT_EQ(DiffOutcome::kDifferent, different.outcome);
  EXPECT_EQ(std::vector<std::string>{"cover.psd"}, added);

  // A set that is never closed is a malformed pattern. The failed plan must come out of the diff
  // as a failure that names the file and line, not as a difference.
  tree.AddFile("c/outings/Lake/.quorvelignore", "[\n");
  DiffResult refused = DiffPackage(package, PlanBuild(source, inCodePage), listener);
  EXPECT_EQ(DiffOutcome::kFailed, refused.outcome);
  EXPECT_NE(std::string::npos, refused.error.find(".quorvelignore line 1")) << refused.error;
}

}  // namespace
}  // namespace package
