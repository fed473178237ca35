// The dry run: everything a build would do, told instead of done. The
// build's own walk hands its records to a sink that keeps only their
// lines, so the records, what is left out and why, and the outcome are the
// build's; no package, temporary file or clean-up touches the disk.
#ifndef QUORVEL_PACKAGE_DRY_RUN_H_
#define QUORVEL_PACKAGE_DRY_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "package/build_package.h"

namespace package {

struct DryRunRecord {
  // "maps\deep\c.dat" as the package spells it, UTF-8, escaped for a
  // message.
  std::string path;
  uint64_t size = 0;
};

struct DryRun {
  // The build's result: its outcome, status text (what BuildPackage would
  // say), package name, left-out list and counts; with omissions, hints
  // and ignored entries.
  BuildResult build;
  // Known when the path makes a package.
  const char* kind = nullptr;         // "outing", ...
  std::string fileName, contentPath;  // header lines 2 and 3, UTF-8
  std::vector<DryRunRecord> records;
  // False where each file was only checked for reading, not opened: a
  // file the build's open refuses for another reason (a lease, the limit
  // on open files) is still among the records.
  bool filesOpened = false;
};

// What BuildPackage(plan, options) would write, without writing anything.
// Each file is checked as the build's opening would check it, but not
// read (DryRun::filesOpened).
[[nodiscard]] DryRun DryRunBuild(const BuildPlan& plan, const BuildOptions& options);

// A dry run's totals in words that cannot contradict each other, for one
// package or summed over several (`into`: its name, or "2 packages"):
// "Would pack 3 files, 8,224 bytes (8.0 KiB) into combo_a.dat; 1 ignored;
// 2 left out". Entries passed over are not counted: a build says nothing
// of them.
std::string DryRunTotals(const std::string& into, uint64_t files, uint64_t bytes, size_t ignored,
                         size_t leftOut);

}  // namespace package

#endif  // QUORVEL_PACKAGE_DRY_RUN_H_
