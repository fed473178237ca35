// What the reading verbs (list, verify) share: opening a package for the
// reader, and how a fault is told.
#ifndef QUORVEL_CLI_PACKAGE_INPUT_H_
#define QUORVEL_CLI_PACKAGE_INPUT_H_

#include <cstdio>
#include <memory>
#include <string>

#include "cli/json_output.h"
#include "package/package_reader.h"
#include "platform/code_page.h"

namespace cli {

// A package opened for list and verify.
struct PackageInput {
  std::string path;
  platform::CodePage codePage;
  package::FileSource source;
  std::unique_ptr<package::PackageReader> reader;
};

// Opens the code page (0: the platform's default) and the file. False with
// `error` naming the code page or the file.
[[nodiscard]] bool OpenPackageInput(const std::string& path, unsigned codePage, PackageInput* input,
                                    std::string* error);

// "PKG: fault at byte N: ..."
std::string FaultText(const PackageInput& input);

// The fields every reading verb's JSON document begins with.
Json PackageJson(const std::string& path, const PackageInput* input);
// {"offset": N, "message": "..."} of the reader's fault, or null.
Json FaultJson(const PackageInput& input);

}  // namespace cli

#endif  // QUORVEL_CLI_PACKAGE_INPUT_H_
