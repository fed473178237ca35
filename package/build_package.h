// The build command: a source path text becomes one package file in the
// current working directory.
#ifndef QUORVEL_PACKAGE_BUILD_PACKAGE_H_
#define QUORVEL_PACKAGE_BUILD_PACKAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace package {

enum class BuildOutcome {
  kNoStatus,    // empty source path: nothing happened
  kComplete,    // the package holds every file it should
  kIncomplete,  // a package was written, but files or folders were left out
  kFailed,      // no package was written; an earlier one is untouched
};

struct BuildResult {
  BuildOutcome outcome = BuildOutcome::kNoStatus;
  // The status line; empty only for kNoStatus.
  std::string statusText;
  std::string packageFileName;
  // Each left-out file or folder, as "path: reason".
  std::vector<std::string> leftOut;
  size_t filesPacked = 0;
  uint64_t bytesPacked = 0;

  bool hasStatus() const { return outcome != BuildOutcome::kNoStatus; }
};

struct BuildOptions {
  // The Windows code page of the names inside the package; 0 for the
  // platform's default (platform::CodePage::DefaultNumber).
  unsigned codePage = 0;
  // Where the package goes: empty for the working directory, otherwise a
  // folder ending in the platform's separator.
  std::string outputFolder;
};

// Builds the package that `sourcePath` (UTF-8) names. The package is
// written to a temporary file and moved over its final name only when it is
// whole.
[[nodiscard]] BuildResult BuildPackage(std::string_view sourcePath, const BuildOptions& options = {});

}  // namespace package

#endif  // QUORVEL_PACKAGE_BUILD_PACKAGE_H_
