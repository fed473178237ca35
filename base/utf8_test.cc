#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

// Each code point, its UTF-8 bytes and its UTF-16 units; every row holds
// all three ways round.
TEST(Utf8, EncodesReadsAndPairsEachCodePoint) {
  const struct {
    char32_t code;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {0x00, std::string("\0", 1), std::u16string(1, u'\0')},
      {0x7F, "\x7F", u"\x7F"},
      {0x80, "\xC2\x80", u"\x80"},
      {0x7FF, "\xDF\xBF", u"\x7FF"},
      {0x800, "\xE0\xA0\x80", u"\x800"},
      {0xD7FF, "\xED\x9F\xBF", u"\xD7FF"},
      {0xE000, "\xEE\x80\x80", u"\xE000"},
      {0xFFFF, "\xEF\xBF\xBF", u"\xFFFF"},
      {0x10000, "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {0x1F600, "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.code));
    std::string encoded;
    AppendUtf8(c.code, &encoded);
    EXPECT_EQ(c.bytes, encoded);
    EXPECT_EQ(c.bytes.size(), Utf8SequenceLength(c.bytes + "x"));
    char32_t decoded = 0xFFFFFFFF;
    EXPECT_EQ(c.bytes.size(), DecodeUtf8(c.bytes + "x", &decoded));
    EXPECT_EQ(c.code, decoded);
    EXPECT_TRUE(IsValidUtf8("a" + c.bytes + "b"));
    size_t length = 0;
    EXPECT_EQ(c.code, Utf16CodePoint(std::u16string_view(c.units + u"x"), &length));
    EXPECT_EQ(c.units.size(), length);
  }
}

TEST(Utf8, RefusesWhatIsNoValidSequence) {
  const char* const refused[] = {
      "\x80",              // a continuation byte first
      "\xC0\xAF",          // overlong '/'
      "\xC1\xBF",          // overlong
      "\xE0\x9F\xBF",      // overlong U+07FF
      "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
      "\xED\xA0\x80",      // a surrogate
      "\xED\xBF\xBF",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xE2\x82",  // cut short
      "\xC3(",     // no continuation
  };
  for (const char* bytes : refused) {
    EXPECT_EQ(0u, Utf8SequenceLength(bytes)) << bytes;
    EXPECT_FALSE(IsValidUtf8(std::string("ok ") + bytes)) << bytes;
  }
  EXPECT_EQ(0u, Utf8SequenceLength(""));
  EXPECT_TRUE(IsValidUtf8(""));
}

// A lone surrogate stays itself, encoded in its three bytes, which are no
// valid UTF-8; a pair is never cut in two.
TEST(Utf8, KeepsALoneSurrogate) {
  const struct {
    std::u16string units;
    char32_t code;
  } cases[] = {
      {u"\xD800", 0xD800},        // high, at the end
      {u"\xD800x", 0xD800},       // high, then no low
      {u"\xDC00\xD800", 0xDC00},  // low first
      {u"\xD800\xD800", 0xD800},
  };
  for (const auto& c : cases) {
    size_t length = 0;
    EXPECT_EQ(c.code, Utf16CodePoint(std::u16string_view(c.units), &length));
    EXPECT_EQ(1u, length);
  }
  std::string encoded;
  AppendUtf8(0xD800, &encoded);
  EXPECT_EQ("\xED\xA0\x80", encoded);
  EXPECT_FALSE(IsValidUtf8(encoded));
}

}  // namespace
}  // namespace base
