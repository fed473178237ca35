#include "base/ascii.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("OUTINGS", "outings"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("a.B_c", "A.b_C"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC9", "\xE9"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by 0x20 too
  EXPECT_FALSE(EqualsIgnoringAsciiCase("fish", "fish "));
}

}  // namespace
}  // namespace base
