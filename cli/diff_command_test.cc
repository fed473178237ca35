/*
 * Runs the diff verb on a package that the build verb has just written and checks exit code,
 * standard output and standard error. The steps share one tree and depend on their order: the
 * package keeps its first bytes while the source item is changed, renamed and finally asked for
 * under a path that does not exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::TestTree;

TEST(DiffCommand, PrintsHeaderThenRecordsThenTheVerdict) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "def");
  tree.AddFile("c/outings/Lake/a.txt", "alpha");
  tree.AddFile("c/outings/Lake/b.txt", "beta");
  tree.AddFolder("out");
  const std::string source = tree.Path("c/outings/Lake/outing.def");
  const std::string package = tree.Path("out/outing_Lake.dat");
  // Fatal on failure, since the later steps that use `package` need this file.
  ASSERT_EQ(kExitOk, RunVerb(RunBuild, {"-o", tree.Path("out"), source}).exitCode);

  VerbOutput same = RunVerb(RunDiff, {package, source});
  EXPECT_EQ(kExitOk, same.exitCode) << same.err;
  EXPECT_EQ("Identical: " + package + " is what a build of " + source + " writes\n", same.out);

  // What the build would leave out is named, and changes no byte.
  tree.AddFileOfSize("c/outings/Lake/huge.bin", 20000001);
  VerbOutput leftOut = RunVerb(RunDiff, {package, source});
  EXPECT_EQ(kExitOk, leftOut.exitCode) << leftOut.err;
  // Omissions go to standard error alone, so the verdict text stays the same as before huge.bin
  // existed.
  EXPECT_EQ(same.out, leftOut.out);
  EXPECT_NE(std::string::npos, leftOut.err.find("quorvel-pack: left out ")) << leftOut.err;
  EXPECT_NE(std::string::npos, leftOut.err.find("huge.bin: larger than 20000000 bytes")) << leftOut.err;
  // Taken away before the rename; otherwise Pond would hold it too and the check for empty
  // standard error below would fail.
  std::filesystem::remove(tree.root() / "c/outings/Lake/huge.bin");

  // The item renamed: the header's content path and the package name move.
  std::filesystem::rename(tree.root() / "c/outings/Lake", tree.root() / "c/outings/Pond");
  // Same length as "alpha" and different only in its last letter, offset 4 counted from 0, so a
  // comparison of sizes would miss it.
  tree.AddFile("c/outings/Pond/a.txt", "alphA");
  std::filesystem::remove(tree.root() / "c/outings/Pond/b.txt");
  VerbOutput changed = RunVerb(RunDiff, {package, tree.Path("c/outings/Pond/outing.def")});
  EXPECT_EQ(kExitDiffers, changed.exitCode) << changed.err;
  EXPECT_EQ(
      "header content path: \"outings/Lake\" in the package, \"outings/Pond\" built\n"
      "changed a.txt: first difference at byte 4 (5 bytes in the package, 5 built)\n"
      "removed b.txt (4 bytes)\n"
      "Different: " +
          package + " and a build of " + tree.Path("c/outings/Pond/outing.def") +
          " differ in 1 header line and 2 records\n",
      changed.out);
  EXPECT_EQ("", changed.err);

  tree.AddFile("out/bad.dat", "msg\nouting.def\n");
  VerbOutput damaged = RunVerb(RunDiff, {tree.Path("out/bad.dat"), tree.Path("c/outings/Pond/outing.def")});
  EXPECT_EQ(kExitFailed, damaged.exitCode);
  EXPECT_EQ("", damaged.out);
  EXPECT_EQ(0u, damaged.err.find("quorvel-pack: " + tree.Path("out/bad.dat") + ": fault at byte 15: "))
      << damaged.err;

  // A path that makes no package, though its header would differ: no
  // header line, as text or as JSON, only the build's refusal.
  const std::string gone = tree.Path("c/outings/Gone/outing.def");
  VerbOutput noPackage = RunVerb(RunDiff, {package, gone});
  EXPECT_EQ(kExitFailed, noPackage.exitCode);
  EXPECT_EQ("", noPackage.out);
  EXPECT_NE(std::string::npos, noPackage.err.find("Cannot build: the item folder ")) << noPackage.err;
  VerbOutput noPackageJson = RunVerb(RunDiff, {"--json", package, gone});
  EXPECT_EQ(kExitFailed, noPackageJson.exitCode);
  // With --json a failed diff still prints its document, with an empty list and a zero count.
  EXPECT_NE(std::string::npos, noPackageJson.out.find("\"differences\":[]")) << noPackageJson.out;
  EXPECT_NE(std::string::npos, noPackageJson.out.find("\"headerLines\":0")) << noPackageJson.out;
}

}  // namespace
}  // namespace cli
