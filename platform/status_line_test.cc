#include "platform/status_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(StatusLine, FitToColumnsCutsBetweenCharacters) {
  struct Case {
    const char* text;
    size_t columns;
    const char* fitted;
  } const cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {"ab", 10, "ab"},
      {"abc", 0, ""},
      {"\xC3\xA9t\xC3\xA9!", 3, "\xC3\xA9t\xC3\xA9"},               // été: three columns, five bytes
      {"\xF0\x9F\x90\x9F\xF0\x9F\x90\x9F", 1, "\xF0\x9F\x90\x9F"},  // one fish of two
      // A byte that begins no character is shown as one of its own.
      {"\xFF\x80xyz", 3, "\xFF\x80x"},
      {"\xE2\x82", 1, "\xE2"},  // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(c.fitted, FitToColumns(c.text, c.columns)) << c.text;
}

}  // namespace
}  // namespace platform
