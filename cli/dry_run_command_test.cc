// quorvel-pack build --dry-run, and the ignore file's count in a build's
// output.
#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_test_support.h"
#include "platform/file_system.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ListFolder;
using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

// Takes the vector by value and moves it on, so the tests can pass a braced list directly.
VerbOutput RunBuildVerb(std::vector<std::string> args) { return RunVerb(RunBuild, std::move(args)); }

// An item with a bit of everything: records, a file too large, one passed
// over without a word, an ignored one and a work file that is not.
void MakeLake(const TestTree& tree) {
  // The three files that get packed hold 4, 10 and 6 bytes; the totals of 3 files and 20 bytes
  // expected below come from here and change with these contents.
  tree.AddFile("c/outings/Lake/outing.def", "lake");
  tree.AddFile("c/outings/Lake/maps/lake.bin", "deep water");
  tree.AddFile("c/outings/Lake/empty.txt", "");
  tree.AddFile("c/outings/Lake/Thumbs.db", "thumbs");
  tree.AddFile("c/outings/Lake/cover.psd", "layers");
  // One byte over the limit of 20000000 that the messages name.
  tree.AddFileOfSize("c/outings/Lake/huge.bin", 20000001);
  tree.AddFile("c/outings/Lake/.quorvelignore", "# sources\n*.psd\n");
  tree.AddFolder("out");
}

// Where a dry run does not open the files, it says so.
const std::string kOnlyCheckedForReading =
    platform::FolderListing::ProbeOpensFiles()
        ? ""
        : "files checked for reading only, not opened: one the build cannot open for another reason (a "
          "lease, the limit on open files) is left out by the build alone\n";

TEST(DryRunCommand, PrintsThePackageEveryRecordAndEveryOmissionAndWritesNothing) {
  TestTree tree;
  MakeLake(tree);
  // No -o is given in this test, so a package would land in the working directory, which is the
  // folder listed after each dry run.
  ScopedWorkingDirectory cwd(tree.root() / "out");
  for (const char* flag : {"--dry-run", "-n"}) {
    VerbOutput run = RunBuildVerb({flag, tree.Path("c/outings/Lake/outing.def")});
    EXPECT_EQ(kExitWarnings, run.exitCode);  // as the build: huge.bin is left out with a word
    // The whole text is compared, so the order of the groups is fixed too: package and header
    // lines, records, passed over, left out, ignored, hints, then the summary. Thumbs.db appears
    // twice because a hint does not keep a file out of the package.
    EXPECT_EQ(
        "package outing_Lake.dat, kind outing\n"
        "header line 2: outing.def\n"
        "header line 3: outings/Lake\n"
        "record maps\\lake.bin (10 bytes)\n"
        "record outing.def (4 bytes)\n"
        "record Thumbs.db (6 bytes)\n"
        "passed over .quorvelignore: the ignore file is never packed\n"
        "passed over empty.txt: empty\n"
        "left out huge.bin: larger than 20000000 bytes\n"
        "ignored cover.psd: .quorvelignore line 2: *.psd\n"
        "hint Thumbs.db: Windows Explorer's thumbnail cache; add the line \"Thumbs.db\" to .quorvelignore\n" +
            kOnlyCheckedForReading +
            "Would pack 3 files, 20 bytes into outing_Lake.dat; 1 ignored; 1 left out\n",
        run.out);
    EXPECT_EQ("", run.err);
    // Has to be checked before the real build below, which writes its package into this same
    // folder.
    EXPECT_TRUE(ListFolder(tree.root() / "out").empty());
  }

  // The build itself agrees, and counts what it ignored.
  VerbOutput built = RunBuildVerb({tree.Path("c/outings/Lake/outing.def")});
  EXPECT_EQ(kExitWarnings, built.exitCode);
  // The count of 1 is huge.bin and the ignored one is cover.psd. The two entries that were passed
  // over, empty.txt and the ignore file, are not mentioned.
  EXPECT_EQ("Left out 1 item from package outing_Lake.dat (1 ignored)\n", built.out);
}

// The three items end differently, Lake with an omission, Pike with a failure and Perch complete,
// so a result filed under the wrong package or a wrong overall count shows up.
TEST(DryRunCommand, JsonTellsEachPackageOfSeveralWithOutputFolderAndCodePage) {
  TestTree tree;
  MakeLake(tree);
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  tree.AddFile("c/fish/Pike/\xC5\x81odz.txt", "STROKE-L");  // Łodz.txt, in code page 1250 only
  tree.AddFile("c/fish/Pike/.quorvelignore", "[broken\n");
  tree.AddFile("c/fish/Perch/fish.def", "perch");
  tree.AddFile("c/fish/Perch/\xC5\x81odz.txt", "STROKE-L");
  ScopedWorkingDirectory cwd(tree.root());

  // The relative "out" is resolved against the working directory, here the root of the tree, and
  // so means the folder MakeLake added.
  VerbOutput run = RunBuildVerb({"-n", "--json", "-o", "out", "--code-page", "1250",
                                 tree.Path("c/outings/Lake/outing.def"), tree.Path("c/fish/Pike/fish.def"),
                                 tree.Path("c/fish/Perch/fish.def")});
  EXPECT_EQ(kExitFailed, run.exitCode);  // the worst: Pike's ignore file is malformed
  Json document = Json::parse(run.out);
  EXPECT_EQ(true, document["dryRun"]);
  ASSERT_EQ(3u, document["packages"].size());
  const Json& lake = document["packages"][0];
  EXPECT_EQ("outing", lake["kind"]);
  EXPECT_EQ("outings/Lake", lake["contentPath"]);
  // In a raw string the two backslashes reach the JSON parser as written, which reads them as one.
  // The two literals are joined before parsing, so neither has to be valid JSON alone.
  EXPECT_EQ(Json::parse(R"([{"path":"maps\\lake.bin","size":10},{"path":"outing.def","size":4},)"
                        R"({"path":"Thumbs.db","size":6}])"),
            lake["records"]);
  ASSERT_EQ(1u, lake["leftOut"].size());
  EXPECT_EQ("larger than 20000000 bytes", lake["leftOut"][0]["reason"]);
  // The same order as in the text output: the ignore file at index 0, empty.txt at index 1.
  ASSERT_EQ(2u, lake["passedOver"].size());
  EXPECT_EQ("empty", lake["passedOver"][1]["reason"]);
  EXPECT_EQ("*.psd", lake["ignored"][0]["rule"]);
  EXPECT_EQ(2, lake["ignored"][0]["line"]);
  EXPECT_EQ("Thumbs.db", lake["hints"][0]["pattern"]);
  EXPECT_EQ(Json::parse(R"({"files":3,"bytes":20,"leftOut":1,"passedOver":2,"ignored":1,"hints":1})"),
            lake["totals"]);
  // The JSON counterpart of kOnlyCheckedForReading: the value follows the platform, so the test
  // asks the platform instead of expecting a fixed one.
  EXPECT_EQ(platform::FolderListing::ProbeOpensFiles(), lake["filesOpened"]);
  EXPECT_EQ(1, lake["exitCode"]);

  const Json& pike = document["packages"][1];
  EXPECT_EQ(2, pike["exitCode"]);
  // The malformed line is reported twice, in the package's own status and on standard error, so a
  // reader of the JSON alone still learns the cause.
  EXPECT_NE(std::string::npos, pike["status"].get<std::string>().find(".quorvelignore line 1")) << run.out;
  EXPECT_NE(std::string::npos, run.err.find(".quorvelignore line 1: a '[' that is not closed")) << run.err;

  // In code page 1250 the name converts and is packed.
  const Json& perch = document["packages"][2];
  EXPECT_EQ(0, perch["exitCode"]);
  // Index 1 because fish.def comes first. The path is expected in UTF-8, whatever code page the
  // build was given.
  EXPECT_EQ("\xC5\x81odz.txt", perch["records"][1]["path"]);
  // One package in each group: Perch complete, Lake incomplete, Pike failed.
  EXPECT_EQ(1, document["complete"]);
  EXPECT_EQ(1, document["incomplete"]);
  EXPECT_EQ(1, document["failed"]);
  EXPECT_TRUE(ListFolder(tree.root() / "out").empty());
}

// Items whose dry run fails print nothing on standard output: no blank
// line stands for them, before the first item or the last line.
TEST(DryRunCommand, ABlankLineSeparatesOnlyWhatIsPrinted) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  ScopedWorkingDirectory cwd(tree.root());
  // Neither folder is created. One failing item goes before the good one and one after it, so a
  // stray blank line at either end would break the exact comparison.
  const std::string gone = tree.Path("c/fish/Gone/fish.def"), lost = tree.Path("c/fish/Lost/fish.def");
  VerbOutput some = RunBuildVerb({"-n", gone, tree.Path("c/fish/Pike/fish.def"), lost});
  EXPECT_EQ(kExitFailed, some.exitCode);
  // The one blank line stands between Pike's part and the closing line for the whole run. The two
  // failed items appear only in its "2 packages not written".
  EXPECT_EQ(
      "package fish_Pike.dat, kind fish\n"
      "header line 2: fish.def\n"
      "header line 3: fish/Pike\n"
      "record fish.def (4 bytes)\n" +
          kOnlyCheckedForReading +
          "Would pack 1 file, 4 bytes into fish_Pike.dat; 0 ignored; 0 left out\n"
          "\n"
          "Would pack 1 file, 4 bytes into 1 package; 0 ignored; 0 left out; 2 packages not written\n",
      some.out);
  // With nothing printed for either item, the closing line must be the very first output, without
  // a blank line above it.
  VerbOutput none = RunBuildVerb({"-n", gone, lost});
  EXPECT_EQ(kExitFailed, none.exitCode);
  EXPECT_EQ("Would pack 0 files, 0 bytes into 0 packages; 0 ignored; 0 left out; 2 packages not written\n",
            none.out);
}

// The same file in the item folder is judged in two ways, depending only on where the build would
// write: as its own output, or as an older package.
TEST(DryRunCommand, TheOutputFolderDecidesWhatCountsAsThePackage) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  ScopedWorkingDirectory cwd(tree.root());
  // The path has to end in a separator, because "fish.def" is appended to it directly.
  const std::string item = tree.Path("c/fish/Pike", true);
  // A real build, which puts fish_Pike.dat inside the item folder. Both dry runs below need it
  // there, so a failure ends the test.
  ASSERT_EQ(kExitOk, RunBuildVerb({"-o", item, item + "fish.def"}).exitCode);

  VerbOutput intoItem = RunBuildVerb({"-n", "-o", item, item + "fish.def"});
  // Passing over its own output does not raise the exit code, while leaving out an earlier
  // package, in the second run, does.
  EXPECT_EQ(kExitOk, intoItem.exitCode);
  EXPECT_NE(std::string::npos,
            intoItem.out.find("passed over fish_Pike.dat: the package this build writes\n"))
      << intoItem.out;
  // Built elsewhere, the package in the item folder is an earlier package
  // of the item: left out and named, with the hint that keeps it out.
  VerbOutput elsewhere = RunBuildVerb({"-n", item + "fish.def"});
  EXPECT_EQ(kExitWarnings, elsewhere.exitCode);
  EXPECT_NE(std::string::npos,
            elsewhere.out.find("left out fish_Pike.dat: an earlier package of this item\n"))
      << elsewhere.out;
  // The suggested pattern replaces the item's name with a star, so it covers more than this one
  // file.
  EXPECT_NE(std::string::npos,
            elsewhere.out.find(
                "hint fish_Pike.dat: an older package; add the line \"fish_*.dat\" to .quorvelignore"))
      << elsewhere.out;
}

TEST(DryRunCommand, ABuildCountsIgnoredEntriesInItsJson) {
  TestTree tree;
  MakeLake(tree);
  ScopedWorkingDirectory cwd(tree.root() / "out");
  VerbOutput built = RunBuildVerb({"--json", tree.Path("c/outings/Lake/outing.def")});
  Json document = Json::parse(built.out);
  // In a build's JSON "ignored" is a plain number, while "leftOut" is an array whose length is the
  // count.
  EXPECT_EQ(1, document["packages"][0]["ignored"]);
  EXPECT_EQ(1, document["packages"][0]["leftOut"].size());
}

}  // namespace
}  // namespace cli
