// The diff command: a package on disk against what a build of a source path
// would write now, without writing anything. The build's walk hands its
// records to a comparing sink that reads the package alongside through the
// streaming reader, so both sides stream: memory holds the reader's buffer
// and one piece of a source file (a whole source file only where the
// package cannot be read twice, a pipe).
#ifndef QUORVEL_PACKAGE_PACKAGE_DIFF_H_
#define QUORVEL_PACKAGE_PACKAGE_DIFF_H_

#include <cstdint>
#include <functional>
#include <string>

#include "package/build_package.h"

namespace package {

// A header line that differs; the lines are the stored bytes, in the code
// page.
struct HeaderDifference {
  const char* field;  // "file name" or "content path"
  std::string inPackage, built;
};

enum class RecordChange { kAdded, kRemoved, kChanged };

// A record that only the build has (added), only the package has
// (removed), or both have with other data (changed).
struct RecordDifference {
  RecordChange change = RecordChange::kChanged;
  // The folder line ("." for the item folder) and the name line, stored
  // bytes in the code page.
  std::string folderLine, nameLine;
  // "maps\deep\c.dat" as UTF-8, escaped for a message.
  std::string shownPath;
  uint64_t packageSize = 0;    // 0 when added
  uint64_t builtSize = 0;      // 0 when removed
  uint64_t packageOffset = 0;  // where the record begins in the package; 0 when added
  // For a change: the offset inside the file of the first byte that
  // differs, or the shorter size when one is the start of the other.
  uint64_t firstDifference = 0;
};

enum class DiffOutcome {
  kIdentical,  // a build would write the very bytes of the package
  kDifferent,
  kFailed,  // the package is damaged or unreadable, or the path makes no package
};

struct DiffResult {
  DiffOutcome outcome = DiffOutcome::kFailed;
  // What the build would do: its package name, what it leaves out, the
  // files and bytes it packs.
  BuildResult build;
  std::vector<HeaderDifference> header;
  uint64_t recordsDiffering = 0;
  // The package holds its records in another order than a build writes
  // them (a package written elsewhere); the records are then matched by
  // their paths, and this is the one difference when all of them match.
  bool orderDiffers = false;
  // For kFailed: why, naming the package or the source path.
  std::string error;
  // For kFailed on a damaged package: where the fault is.
  bool packageFault = false;
  uint64_t faultOffset = 0;
  std::string faultMessage;
};

// Told each difference once the comparison is done: the header's first,
// then the records' in package order (records in another order: the
// build's order, then what only the package holds), then the order. Any
// may be empty.
struct DiffListener {
  std::function<void(const HeaderDifference&)> header;
  std::function<void(const RecordDifference&)> record;
  std::function<void()> order;
};

// Compares the package at `packagePath` with the build of `plan` into the
// package's own folder: the walk leaves out what that build would, and the
// package itself. The package is read in the plan's code page.
[[nodiscard]] DiffResult DiffPackage(const std::string& packagePath, const BuildPlan& plan,
                                     const DiffListener& listener);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_DIFF_H_
