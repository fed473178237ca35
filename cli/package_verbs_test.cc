// list, verify and extract read through one reader: the same package is
// refused by all three, with the same fault at the same byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_test_support.h"
#include "platform/file_paths.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::HeaderBytes;
using testing_support::RecordBytes;
using testing_support::TestTree;

// The "fault at byte" line of a verb's standard error.
std::string FaultLine(const std::string& err) {
  // Cuts off the program name and path before the fault and any further lines after it, so that
  // the verbs can be compared by the fault alone. Gives "" when there is no fault; without a line
  // break the rest of the text is taken.
  size_t start = err.find("fault at byte");
  return start == std::string::npos ? "" : err.substr(start, err.find('\n', start) - start);
}

TEST(PackageVerbs, MalformedPackagesAreRefusedAlikeByListVerifyAndExtract) {
  // A sound package of one record. Cases that start with it have their fault later, after a file
  // that extract could have written.
  const std::string one = HeaderBytes("a.txt", ".") + RecordBytes(".", "first.txt", "one");
  // The first case turns the record's size line, at index 4 after ".\nb\n", from 1 into 03: a
  // leading zero is refused. The 30000000 bytes of the third are really there, so it is the size
  // that is refused and not missing data. Windows takes "NUL .txt" and COM with a superscript one,
  // 0xB9 in code page 1252, for devices despite the blank and the odd digit.
  struct Case {
    std::string bytes, fault;
  } const cases[] = {
      {one + RecordBytes(".", "b", "x").replace(4, 1, "03"), "size line \"03\""},
      {one + ".\nb\n0\n", "size line \"0\""},
      {one + ".\nb\n30000000\n" + std::string(30000000, 'z'), "size line \"30000000\""},
      {one + std::string(20000, 'f') + "\\\nb\n1\nx", "folder line is longer than 259 bytes"},
      {one + "maps\nb\n1\nx", "folder line \"maps\" is neither \".\" nor ends in a backslash"},
      {one + ".\nb\n9\nshort", "data block of 9 bytes runs past the end"},
      {"MSG\na\n.\nsd\n" + RecordBytes(".", "x", "y"), "header line 1 is \"MSG\""},
      {one + RecordBytes(".", "NUL .txt", "x"), "the device name \"NUL .txt\""},
      {one + RecordBytes(".", "COM\xB9", "x"), "the device name \"COM\xC2\xB9\""},
      {one + RecordBytes(".", "CONIN$", "x"), "device name"},
      {one + RecordBytes("..\\", "x", "y"), "is \"..\""},
      {one + RecordBytes(".", "e\x1b[2Jvil", "y"), "name line \"e\\x1b[2Jvil\" holds the byte 0x1B"},
  };
  TestTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    tree.AddFile("bad.dat", c.bytes);
    // The code page is fixed so that 0xB9 is read alike whatever the platform's default; the
    // expected text has it in UTF-8, as C2 B9.
    VerbOutput list = RunVerb(RunList, {"--code-page", "1252", tree.Path("bad.dat")});
    VerbOutput verify = RunVerb(RunVerify, {"--code-page", "1252", tree.Path("bad.dat")});
    VerbOutput extract =
        RunVerb(RunExtract, {"--code-page", "1252", tree.Path("bad.dat"), tree.Path("target")});
    for (const VerbOutput* output : {&list, &verify, &extract}) {
      EXPECT_EQ(kExitFailed, output->exitCode) << output->err;
      EXPECT_NE(std::string::npos, FaultLine(output->err).find(c.fault)) << output->err;
      // A raw escape byte from a name could act as a command to the terminal; it may appear only
      // as the text \x1b.
      EXPECT_EQ(std::string::npos, output->err.find('\x1b'));
      EXPECT_EQ(std::string::npos, output->out.find('\x1b'));
    }
    EXPECT_EQ(FaultLine(verify.err), FaultLine(list.err));
    EXPECT_EQ(FaultLine(verify.err), FaultLine(extract.err));
    // Extract leaves not even an empty target, also where first.txt comes before the fault.
    EXPECT_FALSE(std::filesystem::exists(tree.Path("target")));
  }
}

// A package that cannot be read is said to be so, in text and JSON, and
// never taken for a damaged one: no fault, no offset.
TEST(PackageVerbs, UnreadablePackagesAreReadErrorsNotFaults) {
  TestTree tree;
  tree.AddFolder("folder.dat");
  struct Case {
    std::string path, error;
  };
  std::vector<Case> cases = {
      {tree.Path("folder.dat"), "cannot read " + tree.Path("folder.dat") + ": it is a folder"}};
  // Under wine a FIFO is a Linux file that Windows' calls would wait on.
  if (std::string(1, platform::kPathSeparator) == "/" && testing_support::MakeFifo(tree.Path("fifo.dat")))
    cases.push_back(
        {tree.Path("fifo.dat"),
         tree.Path("fifo.dat") + ": cannot read at byte 0: it is a FIFO that no program writes into"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string text = "quorvel-pack: " + c.error + "\n";
    // Both verbs must give the same message, in JSON as the "error" field without the program
    // name, and a null fault.
    for (auto verb : {RunList, RunVerify}) {
      VerbOutput plain = RunVerb(verb, {c.path});
      EXPECT_EQ(kExitFailed, plain.exitCode);
      EXPECT_EQ(text, plain.err);
      VerbOutput json = RunVerb(verb, {"--json", c.path});
      EXPECT_EQ(kExitFailed, json.exitCode);
      Json document = Json::parse(json.out);
      EXPECT_TRUE(document["fault"].is_null()) << json.out;
      EXPECT_EQ(c.error, document["error"]) << json.out;
    }
    VerbOutput extract = RunVerb(RunExtract, {c.path, tree.Path("target")});
    EXPECT_EQ(kExitFailed, extract.exitCode);
    // Only the start is compared, so extract may add lines of its own.
    EXPECT_EQ(0u, extract.err.find(text)) << extract.err;
    EXPECT_FALSE(std::filesystem::exists(tree.Path("target")));
  }
}

TEST(PackageVerbs, NamesAreShownEscapedAndInUtf8) {
  TestTree tree;
  // The header's file name holds an escape and a bell byte, shown as \x1b and \x07. In code page
  // 1252, 0xC9 and 0xE9 are the capital and small e with acute, which UTF-8 writes as C3 89 and C3
  // A9.
  tree.AddFile("p.dat", HeaderBytes("\x1b]0;owned\x07.def", "fish/\xC9t\xE9") +
                            RecordBytes("\xC9t\xE9\\", "caf\xE9.txt", "1"));
  VerbOutput list = RunVerb(RunList, {"--code-page", "1252", tree.Path("p.dat")});
  EXPECT_EQ(kExitOk, list.exitCode) << list.err;
  EXPECT_EQ(
      "file name: \\x1b]0;owned\\x07.def\ncontent path: fish/\xC3\x89t\xC3\xA9\n"
      "\xC3\x89t\xC3\xA9\\caf\xC3\xA9.txt\t1\n1 file, 1 byte\n",
      list.out);
  EXPECT_EQ("OK: 1 file, 1 byte\n", RunVerb(RunVerify, {"--code-page", "1252", tree.Path("p.dat")}).out);
  VerbOutput extract = RunVerb(RunExtract, {"--code-page", "1252", tree.Path("p.dat"), tree.Path("target")});
  EXPECT_EQ(kExitOk, extract.exitCode) << extract.err;
  EXPECT_EQ("Extracted 1 of 1 file, 1 byte, into " + tree.Path("target") + "\n", extract.out);
  // u8path takes the name as UTF-8; a plain string would be read in the system's code page on
  // Windows.
  EXPECT_TRUE(std::filesystem::exists(
      std::filesystem::u8path(tree.Path("target/\xC3\x89t\xC3\xA9/caf\xC3\xA9.txt"))));

  // A package path with control bytes is shown escaped too.
  const std::string odd = tree.Path("odd\x1b[1m.dat");
  // The file does not exist, so the error has to quote the path.
  VerbOutput missing = RunVerb(RunVerify, {odd});
  EXPECT_EQ(kExitFailed, missing.exitCode);
  EXPECT_EQ(std::string::npos, missing.err.find('\x1b')) << missing.err;
  EXPECT_NE(std::string::npos, missing.err.find("odd\\x1b[1m.dat")) << missing.err;
}

}  // namespace
}  // namespace cli
