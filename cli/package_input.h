// What the reading verbs (list, verify, extract) share: their arguments,
// opening a package for the reader, and how a fault is printed.
#ifndef QUORVEL_CLI_PACKAGE_INPUT_H_
#define QUORVEL_CLI_PACKAGE_INPUT_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "package/package_reader.h"
#include "platform/code_page.h"

namespace cli {

struct PackageArguments {
  std::vector<std::string> positional;  // PACKAGE first
  unsigned codePage = 0;                // 0: the platform's default
  bool force = false;
};

// Parses [--code-page N] (and --force when `takesForce`) and between
// `minPositional` and `maxPositional` plain arguments. False on anything
// else: the verb prints its usage.
[[nodiscard]] bool ParsePackageArguments(int argc, char** argv, bool takesForce, size_t minPositional,
                                         size_t maxPositional, PackageArguments* arguments);

// A package opened for list and verify.
struct PackageInput {
  std::string path;
  platform::CodePage codePage;
  package::FileSource source;
  std::unique_ptr<package::PackageReader> reader;
};

// The shared start of list and verify: answers --help, refuses a wrong
// argument list with the usage line, opens the code page and the file.
// True when the verb goes on with `input`; otherwise false with `exitCode`
// set and everything already printed.
[[nodiscard]] bool StartSinglePackageVerb(int argc, char** argv, const VerbText& text, std::FILE* out,
                                          std::FILE* err, PackageInput* input, int* exitCode);

// "quorvel-pack: PKG: fault at byte N: ..." on `err`.
void PrintFault(const PackageInput& input, std::FILE* err);

}  // namespace cli

#endif  // QUORVEL_CLI_PACKAGE_INPUT_H_
