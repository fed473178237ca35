#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "platform/file_system.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

VerbOutput RunBuildVerb(std::vector<std::string> args) { return RunVerb(RunBuild, std::move(args)); }

TEST(BuildCommand, ExitCodeTellsCompleteIncompleteAndFailed) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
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

  VerbOutput refused = RunBuildVerb({"outing.def"});
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("select a file inside the item folder")) << refused.err;

  const std::vector<std::vector<std::string>> usageErrors = {{}, {""}, {"a", "b"}};
  for (const auto& args : usageErrors) {
    VerbOutput usage = RunBuildVerb(args);
    EXPECT_EQ(kExitFailed, usage.exitCode);
    EXPECT_EQ(0u, usage.err.find("usage: quorvel-pack build")) << usage.err;
  }
}

}  // namespace
}  // namespace cli
