// Splitting a source path into the pieces that decide a package.
#ifndef QUORVEL_PACKAGE_SOURCE_PATH_H_
#define QUORVEL_PACKAGE_SOURCE_PATH_H_

#include <string>
#include <string_view>

namespace package {

// The last three separator-delimited components of a source path and what
// they yield. Which fields carry a value depends on separatorsFound:
//   0: fileName, stem, extension (all empty)
//   1: fileName, stem, extension
//   2: the above and itemFolder
//   3: all of them
// A field without a value is left empty and must not be read; hasItemFolder()
// and hasCategory() tell a missing field from an empty one.
struct SourcePathParts {
  std::string fileName;
  std::string itemFolder;
  std::string categoryFolder;
  std::string categoryPath;
  std::string stem;
  std::string extension;
  int separatorsFound = 0;

  bool hasItemFolder() const { return separatorsFound >= 2; }
  bool hasCategory() const { return separatorsFound >= 3; }
};

// Pure text work on bytes: no file system, no case change, no trimming.
// The first character is never taken as a separator.
SourcePathParts AnalyseSourcePath(std::string_view text, char separator = '\\');

}  // namespace package

#endif  // QUORVEL_PACKAGE_SOURCE_PATH_H_
