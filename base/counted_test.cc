/*
 * Checks the exact text of SizeSummary on both sides of its unit boundaries, and that FilesAndSize
 * puts a file count before that text.
 */
#include "base/counted.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Counted, SizeSummaryGroupsTheBytesAndRoundsTheUnitOnce) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1,023 bytes"},
      {1024, "1,024 bytes (1.0 KiB)"},
      {8224, "8,224 bytes (8.0 KiB)"},
      // Just under a unit: never "1024.0 KiB".
      {1048575, "1,048,575 bytes (1.0 MiB)"},
      {173444249, "173,444,249 bytes (165.4 MiB)"},
      {5368709120, "5,368,709,120 bytes (5.0 GiB)"},
      {UINT64_MAX, "18,446,744,073,709,551,615 bytes (16777216.0 TiB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, SizeSummary(c.bytes)) << c.bytes;
  // The file count goes through Counted and stays ungrouped, while the byte count goes through
  // Grouped: 20001 beside 173,444,249.
  EXPECT_EQ("20001 files, 173,444,249 bytes (165.4 MiB)", FilesAndSize(20001, 173444249));
  EXPECT_EQ("1 file, 1 byte", FilesAndSize(1, 1));
}

}  // namespace
}  // namespace base
