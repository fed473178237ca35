/*
 * Runs the list verb on small packages built byte by byte in a test tree and compares its text
 * output, errors and exit status. The tests go from sound packages, over one cut off in its second
 * record, to files that yield no header. Together they fix that standard output holds just what
 * was read before a failure, while the failure itself goes to standard error.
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

TEST(ListCommand, PrintsHeaderEachFileAndTotals) {
  TestTree tree;
  // The second file's data is a NUL and a line break, given with its length because the NUL would
  // end a plain C string. It counts as 2 bytes, so the total is 5 + 2 = 7.
  tree.AddFile("p.dat", HeaderBytes("outing.def", "outings/Lake Trip") +
                            RecordBytes(".", "readme.txt", "hello") +
                            RecordBytes("maps\\deep\\", "c 100%.dat", std::string("\0\n", 2)));
  tree.AddFile("empty.dat", HeaderBytes("splash.wav", "sound"));
  struct Case {
    std::string file, expected;
  } cases[] = {
      {"p.dat",
       "file name: outing.def\ncontent path: outings/Lake Trip\nreadme.txt\t5\nmaps\\deep\\c 100%.dat\t2\n"
       "2 files, 7 bytes\n"},
      {"empty.dat", "file name: splash.wav\ncontent path: sound\n0 files, 0 bytes\n"},
  };
  for (const Case& c : cases) {
    VerbOutput result = RunVerb(RunList, {tree.Path(c.file)});
    EXPECT_EQ(kExitOk, result.exitCode) << result.err;
    EXPECT_EQ(c.expected, result.out);
    EXPECT_EQ("", result.err);
  }
}

TEST(ListCommand, DamagedPackageListsWhatCameBeforeAndNamesTheOffset) {
  TestTree tree;
  const std::string good = HeaderBytes("fish.def", "fish/Pike") + RecordBytes(".", "fish.def", "pike");
  tree.AddFile("cut.dat", good + ".\nscales.bin\n10\nshort");
  VerbOutput result = RunVerb(RunList, {tree.Path("cut.dat")});
  EXPECT_EQ(kExitFailed, result.exitCode);
  EXPECT_EQ("file name: fish.def\ncontent path: fish/Pike\nfish.def\t4\n", result.out);
  // The fault is placed where the data block begins, 16 bytes after the sound part: 2 for the
  // folder line, 11 for the name and 3 for the size.
  const std::string dataOffset = std::to_string(good.size() + std::string(".\nscales.bin\n10\n").size());
  EXPECT_EQ(0u, result.err.find("quorvel-pack: " + tree.Path("cut.dat") + ": fault at byte " + dataOffset +
                                ": record 2 (scales.bin): data block"))
      << result.err;
}

TEST(ListCommand, ForeignHeaderAndUnreadableFileFail) {
  TestTree tree;
  tree.AddFile("odd.dat", "MSG\na\nb\nSD\n" + RecordBytes(".", "x.txt", "xyz"));
  VerbOutput odd = RunVerb(RunList, {tree.Path("odd.dat")});
  EXPECT_EQ(kExitFailed, odd.exitCode);
  EXPECT_EQ("", odd.out);
  EXPECT_EQ("quorvel-pack: " + tree.Path("odd.dat") +
                ": fault at byte 0: header line 1 is \"MSG\", not \"msg\": not a package\n",
            odd.err);

  VerbOutput missing = RunVerb(RunList, {tree.Path("none.dat")});
  EXPECT_EQ(kExitFailed, missing.exitCode);
  EXPECT_EQ(0u, missing.err.find("quorvel-pack: cannot read " + tree.Path("none.dat") + ": ")) << missing.err;
}

}  // namespace
}  // namespace cli
