#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"

namespace cli {
namespace {

// Elsewhere than on Windows there is no Explorer: each way of calling the
// verbs says so and fails, and prints nothing as their result. (On Windows
// they would change the registry of the user running the tests: the wine
// smoke test runs them in a prefix of its own.)
TEST(RegisterCommand, RefusedWhereThereIsNoWindows) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the verbs change the user's registry";
#endif
  const struct Case {
    int (*verb)(int, char**, std::FILE*, std::FILE*);
    std::vector<std::string> args;
  } cases[] = {
      {RunRegister, {}},
      {RunRegister, {"--check"}},
      {RunRegister, {"--check", "--json"}},
      {RunUnregister, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    VerbOutput run = RunVerb(c.verb, c.args);
    EXPECT_EQ(kExitFailed, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("quorvel-pack: Explorer's menus are for Windows: this system has no Explorer to add them to\n",
              run.err);
  }
}

}  // namespace
}  // namespace cli
