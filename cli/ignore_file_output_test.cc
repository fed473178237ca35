// What the verbs print about an item's ignore file when it refuses the
// build: the refusal reaches text and JSON alike, its line shown escaped
// whatever bytes the file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_test_support.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

// A line saved in a Windows code page (é as 0xE9) and one that would
// recolour a terminal, each with an unclosed '['.
const struct {
  const char* bytes;
  const char* shown;
} kLines[] = {
    {"caf\xE9[\n", "in \"caf\\xe9[\""},
    {"x\x1B[31m[\n", "in \"x\\x1b[31m[\""},
};

TEST(IgnoreFileOutput, ARefusalQuotingBytesThatAreNotTextIsShownEscaped) {
  for (const auto& line : kLines) {
    SCOPED_TRACE(line.shown);
    TestTree tree;
    tree.AddFile("c/outings/Lake/outing.def", "lake");
    tree.AddFile("c/outings/Lake/.quorvelignore", line.bytes);
    tree.AddFile("c/outings/Pond/outing.def", "pond");
    tree.AddFolder("out");
    ScopedWorkingDirectory cwd(tree.root() / "out");
    const std::string lake = tree.Path("c/outings/Lake/outing.def");
    const std::string pond = tree.Path("c/outings/Pond/outing.def");

    VerbOutput text = RunVerb(RunBuild, {lake});
    EXPECT_EQ(kExitFailed, text.exitCode);
    EXPECT_NE(std::string::npos, text.err.find(line.shown)) << text.err;
    EXPECT_EQ(std::string::npos, text.err.find('\x1B')) << text.err;

    // Every JSON document is whole, and the other item's result is there.
    const struct {
      std::vector<std::string> args;
      size_t packages;
    } calls[] = {
        {{"--json", lake}, 1},
        {{"--json", "-j", "2", lake, pond}, 2},
        {{"--json", "--dry-run", lake, pond}, 2},
    };
    for (const auto& call : calls) {
      VerbOutput built = RunVerb(RunBuild, call.args);
      EXPECT_EQ(kExitFailed, built.exitCode) << built.err;
      Json document = Json::parse(built.out, nullptr, false);
      ASSERT_FALSE(document.is_discarded()) << built.out;
      ASSERT_EQ(call.packages, document["packages"].size());
      const std::string status = document["packages"][0]["status"];
      EXPECT_NE(std::string::npos, status.find(line.shown)) << status;
      if (call.packages > 1) {
        EXPECT_EQ(0, document["packages"][1]["exitCode"]);
      }
    }

    VerbOutput diff = RunVerb(RunDiff, {"--json", tree.Path("out/outing_Pond.dat"), lake});
    EXPECT_EQ(kExitFailed, diff.exitCode);
    Json document = Json::parse(diff.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << diff.out;
    const std::string error = document["error"];
    EXPECT_NE(std::string::npos, error.find(line.shown)) << error;
  }
}

}  // namespace
}  // namespace cli
