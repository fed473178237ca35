#include "package/package_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::TestTree;

TEST(PackageNameLess, ComparesBytesWithAsciiLettersAsUpperCase) {
  std::vector<std::string> names = {"readme.txt", "maps", "a",   "empty.txt", "x",   "B",
                                    "_u",         "Zeta", "ab",  "\xE9t\xE9", "[x]", "1.txt",
                                    "Ab.c",       "foo",  "Foo", "\xC9t\xE9"};
  std::sort(names.begin(), names.end(), PackageNameLess);
  // Letters fold to upper case, so '_' (0x5F) and '[' (0x5B) sort after
  // every letter; bytes from 0x80 up last, as they are (no 'é' to 'É');
  // a name that begins another first; a case-only tie by the bytes.
  const std::vector<std::string> expected = {"1.txt", "a",   "ab",        "Ab.c",       "B", "empty.txt",
                                             "Foo",   "foo", "maps",      "readme.txt", "x", "Zeta",
                                             "[x]",   "_u",  "\xC9t\xE9", "\xE9t\xE9"};
  EXPECT_EQ(expected, names);
}

// A real folder's entries, put in package order.
std::vector<platform::FolderEntry> SortedListing(const std::string& folder, unsigned codePageNumber,
                                                 platform::FolderListing* listing) {
  platform::CodePage codePage;
  std::string error;
  EXPECT_TRUE(codePage.Open(codePageNumber, &error)) << error;
  EXPECT_TRUE(listing->Open(folder, codePage, &error)) << folder << ": " << error;
  EXPECT_FALSE(listing->failed()) << folder;
  SortInPackageOrder(&listing->entries());
  return listing->entries();
}

std::vector<std::string> Names(const std::vector<platform::FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : entries) names.emplace_back(entry.name);
  return names;
}

// Package order whatever order the file system lists in: ASCII letters as
// upper case, every other byte of the code page as it is, names that do
// not convert last. Wine lists "éa" before "Éb" and "€" after both, and
// some systems list "_x" before "ax".
TEST(SortInPackageOrder, PutsAListingInPackageOrder) {
  TestTree tree;
  const std::vector<std::string> expected = {
      "ax",
      "Ax2",
      "b.txt",
      "z",
      "[x",
      "_x",
      "\xE2\x82\xAC",  // € (0x80 in 1252)
      "\xC3\x89"
      "b",  // Éb (0xC9)
      "\xC3\xA9"
      "a",                // éa (0xE9)
      "\xC5\x81odz.txt",  // Łodz.txt: no exact match in 1252, last
  };
  // Made in an order of their own, so that creation order proves nothing.
  for (size_t i = expected.size(); i-- > 0;) tree.AddFile(expected[i], "data " + expected[i]);
  platform::FolderListing listing;
  EXPECT_EQ(expected, Names(SortedListing(tree.Path("", true), 1252, &listing)));
}

TEST(SortInPackageOrder, NamesDifferingOnlyInCaseComeUpperCaseFirst) {
  TestTree tree;
  tree.AddFile("foo", "lower");
  tree.AddFile("Foo", "upper");
  platform::FolderListing listing;
  std::vector<platform::FolderEntry> entries = SortedListing(tree.Path("", true), 1252, &listing);
  if (entries.size() < 2) GTEST_SKIP() << "names here are not case-sensitive";
  EXPECT_EQ((std::vector<std::string>{"Foo", "foo"}), Names(entries));
}

TEST(SortInPackageOrder, OrdersByTheNameInTheChosenCodePage) {
  TestTree tree;
  // In 1250 Ł converts (0xA3), so it sorts among the others, after 'M'.
  for (const char* name : {"\xC5\x81odz.txt", "Lodz.txt", "Mazury"}) tree.AddFile(name, name);
  platform::FolderListing listing;
  std::vector<platform::FolderEntry> entries = SortedListing(tree.Path("", true), 1250, &listing);
  EXPECT_EQ((std::vector<std::string>{"Lodz.txt", "Mazury", "\xC5\x81odz.txt"}), Names(entries));
  ASSERT_EQ(3u, entries.size());
  EXPECT_TRUE(entries[2].nameConverts);
  EXPECT_EQ("\xA3odz.txt", entries[2].packageName);
}

}  // namespace
}  // namespace package
