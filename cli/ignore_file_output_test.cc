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

// How the file was saved decides only whether it is read, never what a
// build of a readable one packs.
TEST(IgnoreFileOutput, EachEncodingGivesTheExitCodeAndJsonOfItsBuild) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    int exitCode;
    const char* status;  // what the status says
  } cases[] = {
      {testing_support::Utf16WithMark(u"*.psd\r\n", true), kExitOk, "Created package outing_Lake.dat"},
      {testing_support::Utf16WithMark(u"*.psd\r\n", false), kExitOk, "Created package outing_Lake.dat"},
      {"# old Mac\r*.psd\r", kExitOk, "Created package outing_Lake.dat"},
      {"*\0.\0p\0s\0d\0"s, kExitFailed, ".quorvelignore line 1: a NUL byte"},
      {"\xEF\xBB\xBF*.ps\xE9\n", kExitFailed, ".quorvelignore line 1: bytes that are not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TestTree tree;
    tree.AddFile("c/outings/Lake/outing.def", "lake");
    tree.AddFile("c/outings/Lake/cover.psd", "layers");
    tree.AddFile("c/outings/Lake/.quorvelignore", c.bytes);
    tree.AddFolder("out");
    ScopedWorkingDirectory cwd(tree.root() / "out");
    VerbOutput built = RunVerb(RunBuild, {"--json", tree.Path("c/outings/Lake/outing.def")});
    EXPECT_EQ(c.exitCode, built.exitCode) << built.err;
    Json document = Json::parse(built.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << built.out;
    const std::string status = document["packages"][0]["status"];
    EXPECT_NE(std::string::npos, status.find(c.status)) << status;
    EXPECT_EQ(c.exitCode == kExitOk ? 1 : 0, document["packages"][0]["ignored"]);
  }
}

}  // namespace
}  // namespace cli
