// Where each verb's failure goes: standard error, once, with nothing of it
// on standard output, whatever the verb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/program.h"
#include "cli/verb_test_support.h"
#include "platform/file_system.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

TEST(FailureOutput, EveryVerbSaysItsFailureOnceOnStandardError) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  tree.AddFile("bad.dat", "garbage");
  tree.AddFile("a-file", "x");
  tree.AddFolder("out");
  // A build without -o writes into the current folder, so any package a case made by mistake would
  // land inside the tree.
  ScopedWorkingDirectory cwd(tree.root() / "out");
  // The folder "Gone" is never added, so these cases name a missing item folder under a category
  // that does exist.
  const std::string missingItem = tree.Path("c/fish/Gone/fish.def");
  const std::string bad = tree.Path("bad.dat");
  // "a-file" is a regular file, so no folder can be made below it, whatever rights the test runs
  // with.
  const std::string throughFile = tree.Path("a-file/sub");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"build", missingItem}, "Cannot build: the item folder " + tree.Path("c/fish/Gone", true)},
      {{"build", "-n", missingItem}, "Cannot build: the item folder " + tree.Path("c/fish/Gone", true)},
      {{"build", "-o", throughFile, tree.Path("c/fish/Pike/fish.def")}, "cannot make folder "},
      {{"diff", tree.Path("none.dat"), tree.Path("c/fish/Pike/fish.def")},
       "cannot read " + tree.Path("none.dat")},
      {{"list", bad}, bad + ": fault at byte 0"},
      {{"verify", bad}, bad + ": fault at byte 0"},
      {{"extract", bad, tree.Path("x")}, bad + ": fault at byte 0"},
      {{"watch", missingItem},
       "Cannot watch: the item folder " + tree.Path("c/fish/Gone", true) + " is not there"},
      {{"watch", "-o", throughFile, tree.Path("c/fish/Pike/fish.def")}, "cannot make folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // RunQuorvelPack is the whole program, so the verb comes second, after the program's name; the
    // insert works on a copy because the table is const.
    args.insert(args.begin(), "quorvel-pack");
    VerbOutput run = RunVerb(RunQuorvelPack, args);
    EXPECT_EQ(kExitFailed, run.exitCode);
    // A count of exactly one catches a lost message and also one reported twice, for example by
    // the verb and again by its caller.
    EXPECT_EQ(1u, CountOf(run.err, c.message)) << run.err;
    // Position 0 means the error output begins with the prefix, with nothing printed before it.
    EXPECT_EQ(0u, run.err.find("quorvel-pack: ")) << run.err;
    EXPECT_EQ("", run.out);
  }
}

}  // namespace
}  // namespace cli
