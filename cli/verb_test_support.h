// Runs a verb in-process, as main would, and captures what it prints.
#ifndef QUORVEL_CLI_VERB_TEST_SUPPORT_H_
#define QUORVEL_CLI_VERB_TEST_SUPPORT_H_

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

struct VerbOutput {
  int exitCode;
  std::string out, err;
};

inline std::string DrainTemporaryFile(std::FILE* stream) {
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  if (!text.empty()) text.resize(std::fread(&text[0], 1, text.size(), stream));
  std::fclose(stream);
  return text;
}

inline VerbOutput RunVerb(int (*verb)(int, char**, std::FILE*, std::FILE*), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int code = verb(static_cast<int>(argv.size()), argv.data(), out, err);
  return {code, DrainTemporaryFile(out), DrainTemporaryFile(err)};
}

}  // namespace cli

#endif  // QUORVEL_CLI_VERB_TEST_SUPPORT_H_
