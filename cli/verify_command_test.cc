/*
 * Checks the exit status and messages of verify for good packages, a faulty size line and a file
 * that is not there. Each test has its own TestTree for its paths and calls RunVerify through
 * RunVerb, which captures both streams.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::HeaderBytes;
using testing_support::RecordBytes;
using testing_support::TestTree;

TEST(VerifyCommand, GoodPackageIsOkWithCountAndTotal) {
  TestTree tree;
  tree.AddFile("one.dat", HeaderBytes("splash.wav", "sound") + RecordBytes(".", "splash.wav", "RIFF"));
  // The total counts file contents alone: 4 bytes of "pike" and 300 line feeds make 304.
  tree.AddFile("two.dat", HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "pike") +
                              RecordBytes("a b\\", "100%.bin", std::string(300, '\n')));
  struct Case {
    std::string file, expected;
  } cases[] = {{"one.dat", "OK: 1 file, 4 bytes\n"}, {"two.dat", "OK: 2 files, 304 bytes\n"}};
  for (const Case& c : cases) {
    VerbOutput result = RunVerb(RunVerify, {tree.Path(c.file)});
    EXPECT_EQ(kExitOk, result.exitCode) << result.err;
    EXPECT_EQ(c.expected, result.out);
    EXPECT_EQ("", result.err);
  }
}

TEST(VerifyCommand, FaultNamesFileOffsetAndReason) {
  TestTree tree;
  const std::string good = HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "pike");
  // The data really is 7 bytes long, so the leading zeros are what makes this record wrong.
  tree.AddFile("zero.dat", good + ".\nscales.bin\n007\nscaless");
  VerbOutput result = RunVerb(RunVerify, {tree.Path("zero.dat")});
  EXPECT_EQ(kExitFailed, result.exitCode);
  EXPECT_EQ("", result.out);
  // The offset is where the size line starts: 2 bytes of folder line and 11 of name line, 13 past
  // the good package.
  const std::string sizeOffset = std::to_string(good.size() + std::string(".\nscales.bin\n").size());
  EXPECT_EQ("quorvel-pack: " + tree.Path("zero.dat") + ": fault at byte " + sizeOffset +
                ": record 2 (scales.bin): size line \"007\" is not a size from 1 to 20000000\n",
            result.err);
}

TEST(VerifyCommand, UnreadableFileFails) {
  TestTree tree;
  VerbOutput missing = RunVerb(RunVerify, {tree.Path("none.dat")});
  EXPECT_EQ(kExitFailed, missing.exitCode);
  // Only the beginning is compared; the reason after the last colon is left open.
  EXPECT_EQ(0u, missing.err.find("quorvel-pack: cannot read " + tree.Path("none.dat") + ": ")) << missing.err;
}

}  // namespace
}  // namespace cli
