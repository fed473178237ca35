// What every verb says to wrong arguments, --help and --version, and what the
// program says to a verb it does not know: one table over all verbs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cli/program.h"
#include "cli/verb_parser.h"
#include "cli/verb_test_support.h"
#include "package/entry_name.h"
#include "platform/code_page.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using Arguments = std::vector<std::string>;

VerbOutput RunProgram(Arguments args) {
  args.insert(args.begin(), "quorvel-pack");
  return RunVerb(RunQuorvelPack, std::move(args));
}

Arguments With(const char* verb, Arguments args) {
  args.insert(args.begin(), verb);
  return args;
}

TEST(VerbUsage, WrongArgumentsHelpAndVersionOfEveryVerb) {
  struct Case {
    const char* verb;
    std::vector<Arguments> wrong;
  };
  const Case cases[] = {
      {"build",
       {{},
        {""},
        {"--code-page"},
        {"--code-page", "x.txt"},
        {"--code-page", "0", "a"},
        {"--code-page", "70000", "a"},
        {"--code-page", "-1", "a"},
        {"--code-page", "0x4E4", "a"},
        {"a", ""},
        {"-j", "0", "a"},
        {"-o", "", "a"},
        {"--jobs"}}},
      {"diff", {{}, {"p.dat"}, {"p.dat", ""}, {"--json"}, {"-j", "2", "p.dat", "s"}}},
      {"list",
       {{},
        {""},
        {"a.dat", "b.dat"},
        {"--all"},
        {"--code-page"},
        {"--code-page", "0", "a.dat"},
        {"--code-page", "12x", "a.dat"}}},
      {"verify", {{}, {""}, {"a.dat", "b.dat"}, {"-q"}, {"--code-page", "a.dat"}}},
      {"extract", {{}, {"--force"}, {""}, {"a.dat", "dir", "extra"}, {"-f", "a.dat"}, {"a.dat", ""}}},
      {"watch", {{}, {""}, {"a", "b"}, {"-o"}}},
      {"register", {{"x"}, {"--json"}, {"--check", "x"}, {"--json", "x"}, {"-c"}}},
      {"unregister", {{"x"}, {"--check"}, {"--json"}}},
  };
  ASSERT_EQ(std::size(cases), Verbs().size()) << "a verb without its row";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    const Verb* verb = nullptr;
    for (const Verb& v : Verbs()) {
      if (std::string(v.name) == c.verb) verb = &v;
    }
    ASSERT_NE(nullptr, verb);
    const std::string usage = verb->usage();
    // A verb with neither options nor operands ends its usage line at its name.
    const std::string start = std::string("usage: quorvel-pack ") + c.verb;
    EXPECT_EQ(0u, usage.find(start)) << usage;
    EXPECT_NE(std::string::npos, std::string(" \n").find(usage.at(start.size()))) << usage;
    for (const Arguments& args : c.wrong) {
      VerbOutput wrong = RunProgram(With(c.verb, args));
      EXPECT_EQ(kExitFailed, wrong.exitCode) << testing::PrintToString(args);
      EXPECT_EQ(0u, wrong.err.find(usage + "quorvel-pack " + c.verb + ": ")) << wrong.err;
      EXPECT_EQ("", wrong.out);
    }
    VerbOutput help = RunProgram(With(c.verb, {"--help"}));
    EXPECT_EQ(kExitOk, help.exitCode);
    EXPECT_EQ(0u, help.out.find(usage)) << help.out;
    EXPECT_GT(help.out.size(), usage.size() + 40) << "no description after the usage line";
    // A terminal and the manual page made from it show every line whole
    // (the usage line aside, which help2man wraps).
    for (size_t start = usage.size(), end; start < help.out.size(); start = end + 1) {
      end = help.out.find('\n', start);
      EXPECT_LE(end - start, 79u) << help.out.substr(start, end - start);
    }
    VerbOutput version = RunProgram(With(c.verb, {"--version"}));
    EXPECT_EQ(kExitOk, version.exitCode);
    EXPECT_EQ(std::string(kVersionLine) + "\n", version.out);
  }
}

// An operand that begins with a slash is a path on every platform, never
// an option: each verb goes on to look for the file.
TEST(VerbUsage, OperandsBeginningWithASlashArePaths) {
  struct Case {
    Arguments args;
    const char* named;  // what the verb's own error names
  };
  const Case cases[] = {
      {{"build", "/Content/outings/x/outing.def"}, "Content"},
      {{"build", "/help"}, "Cannot build"},
      {{"diff", "/no/p.dat", "/Content/outings/x/outing.def"}, "/no/p.dat"},
      {{"list", "/no/p.dat"}, "/no/p.dat"},
      {{"verify", "/version"}, "/version"},
      {{"extract", "/no/p.dat", "/no/dir"}, "/no/p.dat"},
      {{"watch", "/x.def"}, "Cannot build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    VerbOutput run = RunProgram(c.args);
    EXPECT_EQ(kExitFailed, run.exitCode);
    EXPECT_EQ(std::string::npos, run.err.find("usage: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.named)) << run.err;
  }
}

// Output that cannot be written fails the program, whichever verb printed
// it, and the message says so (a device that is always full takes none).
TEST(VerbUsage, StandardOutputThatCannotBeWrittenFailsEveryVerb) {
  testing_support::TestTree tree;
  tree.AddFile("p.dat", testing_support::HeaderBytes("a.txt", ".") +
                            testing_support::RecordBytes(".", "a.txt", "one"));
  const std::string package = tree.Path("p.dat");
  const std::vector<Arguments> cases = {
      {"--help"},
      {"--version"},
      {"list", "--help"},
      {"list", package},
      {"verify", package},
      {"verify", "--json", package},
      {"list", "--json", package},
  };
  for (const Arguments& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no device that is always full";
    Arguments argv = args;
    argv.insert(argv.begin(), "quorvel-pack");
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(&arg[0]);
    std::FILE* err = std::tmpfile();
    int exitCode = RunQuorvelPack(static_cast<int>(pointers.size()), pointers.data(), full, err);
    std::fclose(full);
    EXPECT_EQ(kExitFailed, exitCode);
    EXPECT_EQ("quorvel-pack: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n",
              testing_support::ReadBackAndClose(err));
  }
}

TEST(VerbUsage, UnknownOrMissingVerbGivesTheProgramsUsage) {
  const std::string usage = ProgramUsage();
  for (const Verb& verb : Verbs())
    EXPECT_NE(std::string::npos, usage.find(verb.usage().substr(7))) << verb.name;

  VerbOutput unknown = RunProgram({"frob", "x"});
  EXPECT_EQ(kExitFailed, unknown.exitCode);
  EXPECT_EQ("quorvel-pack: unknown verb \"frob\"\n" + usage, unknown.err);
  VerbOutput hostile = RunProgram({"\x1b[2J"});
  EXPECT_EQ("quorvel-pack: unknown verb \"\\x1b[2J\"\n" + usage, hostile.err);
  VerbOutput none = RunProgram({});
  EXPECT_EQ(kExitFailed, none.exitCode);
  EXPECT_EQ(usage, none.err);
  VerbOutput help = RunProgram({"--help"});
  EXPECT_EQ(kExitOk, help.exitCode);
  EXPECT_EQ(ProgramHelp(), help.out);
  EXPECT_EQ(0u, help.out.find(usage));
}

// What is wrong, in words, after the verb's usage line: one row per kind of
// mistake, with the text it gives.
TEST(VerbUsage, EachUsageErrorSaysWhatIsWrong) {
  const struct {
    Arguments args;
    const char* reason;
  } cases[] = {
      {{"build", "-v", "a"}, "unknown option -v"},
      {{"build", "-v"}, "unknown option -v"},  // before the missing operand
      {{"build", "--verbose=2", "a"}, "unknown option --verbose"},
      {{"build", "-qv", "a"}, "unknown option -v in -qv"},
      {{"list", "--\x1b[2J", "a"}, "unknown option --\\x1b[2J"},
      {{"build", "-o"}, "missing DIR after -o"},
      {{"build", "--output", "-n", "a"}, "missing DIR after --output"},
      {{"build", "-qj"}, "missing N after -j"},
      {{"watch", "--code-page"}, "missing N after --code-page"},
      // An empty value after "=" takes no argument for it.
      {{"build", "--output=", "b", "a"}, "missing DIR after --output="},
      {{"list", "--code-page=", "1250", "a"}, "missing N after --code-page="},
      // A value option given twice, in whatever form.
      {{"build", "-o", "x", "--output", "y", "a"}, "--output given more than once"},
      {{"build", "--output=x", "-oy", "a"}, "-o given more than once"},
      {{"build", "-j1", "-qj2", "a"}, "-j given more than once"},
      {{"build", "-qj", "1", "--jobs=2", "a"}, "--jobs given more than once"},
      {{"verify", "--code-page", "1250", "--code-page", "1252", "a"}, "--code-page given more than once"},
      {{"build", "--dry-run=yes", "a"}, "--dry-run takes no value"},
      {{"build", "--json=false", "a"}, "--json takes no value"},
      {{"build"}, "missing SOURCE_PATH"},
      {{"diff", "p.dat"}, "missing SOURCE_PATH"},
      {{"list", "a.dat", "b.dat"}, "unexpected argument b.dat"},
      {{"build", "-j", "0", "a"}, "--jobs: 0 is not a number from 1 to 64"},
      {{"build", "-j", "-1", "a"}, "--jobs: -1 is not a number from 1 to 64"},
      {{"verify", "--code-page", "0x4E4", "a"}, "--code-page: 0x4E4 is not a number from 1 to 65535"},
      {{"verify", "--code-page", "99999999999", "a"},
       "--code-page: 99999999999 is not a number from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Verb* verb = nullptr;
    for (const Verb& v : Verbs()) {
      if (c.args[0] == v.name) verb = &v;
    }
    ASSERT_NE(nullptr, verb);
    VerbOutput wrong = RunProgram(c.args);
    EXPECT_EQ(kExitFailed, wrong.exitCode);
    EXPECT_EQ(verb->usage() + "quorvel-pack " + c.args[0] + ": " + c.reason + "\n", wrong.err);
    EXPECT_EQ("", wrong.out);
  }
  // Short flags together, the last with its value, are no mistake.
  EXPECT_EQ("", RunProgram({"build", "-qnj", "2", "--help"}).err);
  // A flag given twice is still the flag; "-o=" names the folder "=".
  EXPECT_EQ("", RunProgram({"build", "-q", "-q", "-o=", "--help"}).err);
}

// "help" and "help VERB" are --help and VERB --help; every verb states
// the defaults it shares in the same words.
TEST(VerbUsage, HelpVerbAndTheDefaultsEachVerbStates) {
  VerbOutput help = RunProgram({"help"});
  EXPECT_EQ(kExitOk, help.exitCode);
  EXPECT_EQ(ProgramHelp(), help.out);
  EXPECT_EQ(ProgramHelp(), RunProgram({"help", "help"}).out);
  for (const Verb& verb : Verbs()) {
    SCOPED_TRACE(verb.name);
    EXPECT_NE(std::string::npos, help.out.find("\n  " + std::string(verb.name) + " "))
        << "no line of its own";
    VerbOutput verbHelp = RunProgram({"help", verb.name});
    EXPECT_EQ(kExitOk, verbHelp.exitCode);
    EXPECT_EQ(RunProgram({verb.name, "--help"}).out, verbHelp.out);
    if (verbHelp.out.find("--code-page") == std::string::npos) continue;
    EXPECT_NE(std::string::npos,
              verbHelp.out.find(std::string("(default: ") + platform::CodePage::DefaultDescription() + ")"))
        << verbHelp.out;
    // Stated once, by the option: no description says it again otherwise.
    EXPECT_EQ(std::string::npos, verbHelp.out.find("the system's)")) << verbHelp.out;
  }
  const std::pair<Arguments, std::string> wrongs[] = {
      {{"help", "frob"}, "quorvel-pack: unknown verb \"frob\"\n"},
      {{"help", "build", "list"}, "quorvel-pack: help takes one verb\n"},
      {{"--help", "build"}, "quorvel-pack: --help takes no argument: build\n"},
      {{"--version", "x"}, "quorvel-pack: --version takes no argument: x\n"},
  };
  for (const auto& [wrong, said] : wrongs) {
    SCOPED_TRACE(testing::PrintToString(wrong));
    VerbOutput run = RunProgram(wrong);
    EXPECT_EQ(kExitFailed, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(said + ProgramUsage(), run.err);
  }
}

}  // namespace
}  // namespace cli
