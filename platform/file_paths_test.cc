#include "platform/file_paths.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace platform {
namespace {

const bool kOnWindows = kPathSeparator == '\\';

TEST(Paths, LengthCountsWhatThePlatformCounts) {
  struct Case {
    const char* path;
    size_t utf16Units, bytes;
  } const cases[] = {
      {"", 0, 0},
      {"C:\\Content\\a.txt", 16, 16},
      {"\xC3\xA9", 1, 2},          // é
      {"\xE2\x82\xAC", 1, 3},      // €
      {"\xF0\x9F\x90\x9F", 2, 4},  // a fish outside the Basic Multilingual Plane: two units
      // A byte that begins no sequence is one unit, as a conversion would
      // take it; a four-byte lead cut short is no pair.
      {"a\xFF\x80", 3, 3},
      {"\xF0\x9F\x90", 3, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(kOnWindows ? c.utf16Units : c.bytes, PathLength(c.path)) << c.path;
}

TEST(Paths, SeparatorsThePlatformTakes) {
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator(kPathSeparator));
  EXPECT_EQ(kOnWindows, IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
}

}  // namespace
}  // namespace platform
