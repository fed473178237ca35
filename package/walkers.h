// The two walkers that append file records to an open package.
#ifndef QUORVEL_PACKAGE_WALKERS_H_
#define QUORVEL_PACKAGE_WALKERS_H_

#include <string>
#include <vector>

#include "package/package_format.h"
#include "platform/file_system.h"

namespace package {

// Files of at least this size go from file to package without a stop in
// this process's memory; smaller ones are read whole first and buffered,
// which costs fewer system calls.
constexpr uint64_t kDirectCopyFrom = 64 * 1024;

// A file the walk must not pack although it may lie in the walked folder:
// the package being written and the one it replaces.
struct ExcludedFile {
  std::string name;
  platform::FileIdentity identity;
};

// What a walk appends to and what it learns on the way.
struct WalkContext {
  explicit WalkContext(PackageWriter& writer) : writer(writer) {}

  PackageWriter& writer;
  std::vector<ExcludedFile> excluded;
  // Each left-out file or folder, as "path: reason".
  std::vector<std::string> leftOut;
  size_t filesPacked = 0;
};

// Packs every file of the tree below `root` (ending in the separator) in
// listing order, depth first. Names of one byte, "." and "..", and empty
// files are skipped silently; folders and files that cannot be packed are
// added to context.leftOut. `relativeFolder` is the folder line of files
// directly in `root`; empty stands for the walk root.
void WriteFolderRecords(const std::string& root, WalkContext& context,
                        const std::string& relativeFolder);

// Packs the one file `matchPath` names. A folder, a one-byte name or an
// empty file yields no record; a path that names nothing is left out.
void WriteMatchRecords(const std::string& matchPath, WalkContext& context,
                       const std::string& relativeFolder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_WALKERS_H_
