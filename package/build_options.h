// How one build runs, whatever its plan: what the walk and the package
// writer are told.
#ifndef QUORVEL_PACKAGE_BUILD_OPTIONS_H_
#define QUORVEL_PACKAGE_BUILD_OPTIONS_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace package {

struct BuildOptions {
  // Where the package goes: empty for the working directory, otherwise a
  // folder ending in the platform's separator.
  std::string outputFolder;
  // When the new package's bytes equal those of the package in place, that
  // file keeps its identity and modification time, so that whoever watches
  // it sees no change.
  bool keepIdenticalPackage = false;
  // A package that would hold no file leaves one in place that holds files
  // as it was: a folder emptied to be filled again must not lose it.
  bool keepFilledPackage = false;
  // Set from elsewhere (a signal) to stop the build between two files.
  const std::atomic<bool>* cancel = nullptr;
  // Told the size of each file once it is in the package, on the building
  // thread; for a progress display.
  std::function<void(uint64_t size)> filePacked;
  // For a dry run: fill BuildResult::omissions and hints.
  bool reportOmissions = false;
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_BUILD_OPTIONS_H_
