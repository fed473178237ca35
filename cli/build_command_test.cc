#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/file_system.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

struct RunOutput {
  int exitCode;
  std::string out, err;
};

std::string Drain(std::FILE* stream) {
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  if (!text.empty()) text.resize(std::fread(&text[0], 1, text.size(), stream));
  std::fclose(stream);
  return text;
}

RunOutput RunBuildVerb(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = RunBuild(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, Drain(out), Drain(err)};
}

TEST(BuildCommand, ExitCodeTellsCompleteIncompleteAndFailed) {
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  tree.AddFileOfSize("c/food/Bread/huge.bin", 20000001);
  tree.AddFile("c/food/Bread/x.txt", "x");
  tree.AddFolder("out");
  ScopedWorkingDirectory cwd(tree.root() / "out");

  RunOutput complete = RunBuildVerb({tree.Path("c/fish/Pike/fish.def")});
  EXPECT_EQ(kExitOk, complete.exitCode);
  EXPECT_EQ("Created package fish_Pike.dat\n", complete.out);
  EXPECT_EQ("", complete.err);

  RunOutput incomplete = RunBuildVerb({tree.Path("c/food/Bread/x.txt")});
  EXPECT_EQ(kExitWarnings, incomplete.exitCode);
  EXPECT_EQ("Left out 1 item from package food_Bread.dat\n", incomplete.out);
  EXPECT_NE(std::string::npos, incomplete.err.find("huge.bin")) << incomplete.err;

  RunOutput refused = RunBuildVerb({"outing.def"});
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("select a file inside the item folder")) << refused.err;

  const std::vector<std::vector<std::string>> usageErrors = {{}, {""}, {"a", "b"}};
  for (const auto& args : usageErrors) {
    RunOutput usage = RunBuildVerb(args);
    EXPECT_EQ(kExitFailed, usage.exitCode);
    EXPECT_EQ(0u, usage.err.find("usage: quorvel-pack build")) << usage.err;
  }
}

}  // namespace
}  // namespace cli
