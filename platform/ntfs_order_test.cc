#include "platform/ntfs_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(NtfsOrder, SortsAsAnNtfsFolderLists) {
  std::vector<std::string> names = {"readme.txt", "maps", "a",         "empty.txt", "x",     "B",   "_u",
                                    "Zeta",       "ab",   "\xE9t\xE9", "[x]",       "1.txt", "Ab.c"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return NtfsNameLess(a.data(), a.size(), b.data(), b.size());
  });
  // Letters fold to upper case, so '_' (0x5F) and '[' (0x5B) sort after
  // every letter but before nothing else among these; bytes from 0x80 up last.
  const std::vector<std::string> expected = {"1.txt",      "a", "ab",   "Ab.c", "B",  "empty.txt", "maps",
                                             "readme.txt", "x", "Zeta", "[x]",  "_u", "\xE9t\xE9"};
  EXPECT_EQ(expected, names);
}

}  // namespace
}  // namespace platform
