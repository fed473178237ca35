// Runs a verb in-process, as main would, and captures what it prints.
#ifndef QUORVEL_CLI_VERB_TEST_SUPPORT_H_
#define QUORVEL_CLI_VERB_TEST_SUPPORT_H_

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_tree.h"

namespace cli {

struct VerbOutput {
  int exitCode;
  std::string out, err;
};

inline VerbOutput RunVerb(int (*verb)(int, char**, std::FILE*, std::FILE*), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = verb(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, testing_support::ReadBackAndClose(out), testing_support::ReadBackAndClose(err)};
}

// How many times `part` stands in `text`, overlaps counted.
inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace cli

#endif  // QUORVEL_CLI_VERB_TEST_SUPPORT_H_
