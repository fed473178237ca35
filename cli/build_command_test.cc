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

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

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

  const std::vector<std::vector<std::string>> usageErrors = {
      {}, {""}, {"a", "b"}, {"--code-page"}, {"--code-page", "x.txt"}, {"--code-page", "0", "a"},
      {"--code-page", "70000", "a"}, {"--code-page", "-1", "a"}, {"a", "--code-page", "1252"}};
  for (const auto& args : usageErrors) {
    VerbOutput usage = RunBuildVerb(args);
    EXPECT_EQ(kExitFailed, usage.exitCode);
    EXPECT_EQ(0u, usage.err.find("usage: quorvel-pack build")) << usage.err;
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
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, refused.err.find("holds characters that code page")) << refused.err;

  VerbOutput central = RunBuildVerb({"--code-page", "1250", source});
  EXPECT_EQ(kExitOk, central.exitCode) << central.err;
  EXPECT_EQ(testing_support::HeaderBytes("\xA3odz.txt", "fish/Pike") +
                testing_support::RecordBytes(".", "\xA3odz.txt", "STROKE-L"),
            testing_support::ReadFileBytes(tree.root() / "out" / "fish_Pike.dat"));

  // In code page 932 the second byte of some characters is 0x5C, which a
  // reader of the package takes for a backslash: such names stay out.
  tree.AddFile("c/fish/Pike/\xE3\x82\xBD.txt", "so");   // ソ.txt: 83 5C
  tree.AddFile("c/fish/Pike/\xE8\xA1\xA8/x.txt", "x");  // folder 表: 95 5C
  tree.AddFile("c/fish/Pike/\xE3\x81\x82.txt", "a");    // あ.txt: 82 A0
  VerbOutput japanese = RunBuildVerb({"--code-page", "932", tree.Path("c/fish/Pike/\xE3\x81\x82.txt")});
  EXPECT_EQ(kExitWarnings, japanese.exitCode) << japanese.err;
  EXPECT_EQ(2u, CountOf(japanese.err, "its name holds a byte 0x5C, which reads as a backslash in code page 932"))
      << japanese.err;
  EXPECT_NE(std::string::npos, japanese.err.find("\xC5\x81odz.txt: its name cannot be written in code page 932"))
      << japanese.err;
  EXPECT_EQ(testing_support::HeaderBytes("\x82\xA0.txt", "fish/Pike") +
                testing_support::RecordBytes(".", "\x82\xA0.txt", "a"),
            testing_support::ReadFileBytes(tree.root() / "out" / "fish_Pike.dat"));

  VerbOutput unknown = RunBuildVerb({"--code-page", "65000", source});
  EXPECT_EQ(kExitFailed, unknown.exitCode);
  EXPECT_EQ("quorvel-pack: Cannot build: code page 65000 is not known here\n", unknown.err);
}

}  // namespace
}  // namespace cli
