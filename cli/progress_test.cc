#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cli {
namespace {

// The line's text, whether or not a terminal shows it: no total before it
// is counted, and every item that runs.
TEST(Progress, SaysItCountsUntilTheTotalsAreKnownAndNamesEveryRunningItem) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  {
    Progress progress(file, true);
    EXPECT_FALSE(progress.active());  // a file is no terminal
    progress.AddTotals(3, 3 << 20);   // counted so far, not the whole
    progress.StartItem("a.dat");
    progress.StartItem("b\x1b.dat");
    progress.AddDone(2, 1 << 20);
    EXPECT_EQ("2 files, 1.0 MiB done (counting...): a.dat, b\\x1b.dat", progress.Text());
    progress.EndItem("a.dat");
    progress.AddTotals(7, 7 << 20);
    progress.TotalsKnown();
    EXPECT_EQ("2 of 10 files, 1.0 of 10.0 MiB: b\\x1b.dat", progress.Text());
    progress.EndItem("b\x1b.dat");
    // Files that grew meanwhile: the total is never below what is done.
    progress.AddDone(9, 10 << 20);
    EXPECT_EQ("11 of 11 files, 11.0 of 11.0 MiB", progress.Text());
  }
  std::fclose(file);
}

}  // namespace
}  // namespace cli
