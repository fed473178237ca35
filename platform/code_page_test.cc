#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

CodePage Open(unsigned number) {
  CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open(number, &error)) << error;
  return page;
}

TEST(CodePage, ConvertsExactlyBothWays) {
  struct Case {
    unsigned page;
    std::string text, bytes;
  } const cases[] = {
      {1252, "readme.txt", "readme.txt"},
      {1252, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt", "\xE9t\xE9 \x80.txt"},  // été €
      {1250, "\xC5\x81odz.txt", "\xA3odz.txt"},                            // Łodz
      {1251, "\xD0\x96", "\xC6"},                                          // Ж
  };
  for (const Case& c : cases) {
    CodePage page = Open(c.page);
    std::string bytes, text;
    ASSERT_TRUE(page.FromUtf8(c.text, &bytes)) << c.page << " " << c.text;
    EXPECT_EQ(c.bytes, bytes);
    ASSERT_TRUE(page.ToUtf8(c.bytes, &text));
    EXPECT_EQ(c.text, text);
  }
}

TEST(CodePage, RefusesNearMatchesAndBrokenText) {
  CodePage page = Open(1252);
  std::string bytes;
  EXPECT_FALSE(page.FromUtf8("\xC5\x81odz.txt", &bytes));   // Ł has no exact match, only a best fit (L)
  EXPECT_FALSE(page.FromUtf8("\xE6\x97\xA5.txt", &bytes));  // 日
  EXPECT_FALSE(page.FromUtf8("\xFF\xFE", &bytes));          // not UTF-8
  EXPECT_FALSE(page.FromUtf8("a\xC3", &bytes));             // cut short
}

TEST(CodePage, UnknownNumberIsRefused) {
  CodePage page;
  std::string error;
  EXPECT_FALSE(page.Open(99999, &error));
  EXPECT_EQ("code page 99999 is not known here", error);
}

// A package's lines and separators are ASCII: an EBCDIC code page would
// write them as other bytes, so it is refused, not half applied (ASCII
// names unconverted, the rest converted).
TEST(CodePage, CodePagesThatDoNotKeepAsciiAreRefused) {
  for (unsigned number : {500u, 875u, 1026u, 37u}) {
    CodePage page;
    std::string error;
    EXPECT_FALSE(page.Open(number, &error)) << number;
    const std::string shown = "code page " + std::to_string(number) + " ";
    EXPECT_EQ(0u, error.find(shown)) << error;
  }
  for (unsigned number : {437u, 850u, 874u, 932u, 936u, 949u, 950u, 1250u, 1258u}) {
    CodePage page = Open(number);
    std::string bytes;
    EXPECT_TRUE(page.FromUtf8(AsciiCharacters(), &bytes)) << number;
    EXPECT_EQ(AsciiCharacters(), bytes) << number;
  }
}

}  // namespace
}  // namespace platform
