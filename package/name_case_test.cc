#include "package/name_case.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace package {
namespace {

std::string Utf8(char32_t code) {
  std::string text;
  base::AppendUtf8(code, &text);
  return text;
}

// Every letter the fold changes, run by run: from `first` to `last` in
// steps of `step`, each letter's upper case lies `offset` away, and the
// upper case stays as it is.
TEST(FoldNameCase, FoldsEachLetterOfItsBlocksToItsUpperCase) {
  const struct {
    char32_t first, last;
    int offset, step;
  } runs[] = {
      {'a', 'z', -0x20, 1},
      // Latin-1: à to ö, ø to þ, and ÿ to Ÿ in Latin Extended-A.
      {0xE0, 0xF6, -0x20, 1},
      {0xF8, 0xFE, -0x20, 1},
      {0xFF, 0xFF, 0x178 - 0xFF, 1},
      // Latin Extended-A: pairs, upper case first; ı and İ between them
      // stay (below), and from Ĺ and from Ź the pairs start one place later.
      {0x101, 0x12F, -1, 2},
      {0x133, 0x137, -1, 2},
      {0x13A, 0x148, -1, 2},
      {0x14B, 0x177, -1, 2},
      {0x17A, 0x17E, -1, 2},
      // Greek: α to ρ, final ς to Σ, σ to ϋ, and the accented vowels.
      {0x3B1, 0x3C1, -0x20, 1},
      {0x3C2, 0x3C2, -0x1F, 1},
      {0x3C3, 0x3CB, -0x20, 1},
      {0x3AC, 0x3AC, -0x26, 1},
      {0x3AD, 0x3AF, -0x25, 1},
      {0x3CC, 0x3CC, -0x40, 1},
      {0x3CD, 0x3CE, -0x3F, 1},
      // Cyrillic: а to я, ѐ to џ, and the Ukrainian ґ.
      {0x430, 0x44F, -0x20, 1},
      {0x450, 0x45F, -0x50, 1},
      {0x491, 0x491, -1, 1},
  };
  for (const auto& run : runs) {
    for (char32_t c = run.first; c <= run.last; c += run.step) {
      const char32_t upper = static_cast<char32_t>(static_cast<int>(c) + run.offset);
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
      EXPECT_EQ("X" + Utf8(upper) + "1", FoldNameCase("x" + Utf8(c) + "1"));
      EXPECT_EQ(Utf8(upper), FoldNameCase(Utf8(upper)));
      EXPECT_TRUE(SameNameIgnoringCase(Utf8(c) + ".txt", Utf8(upper) + ".TXT"));
    }
  }
}

TEST(FoldNameCase, LeavesWhatHasNoUpperCaseOfItsOwnBlock) {
  const char32_t kept[] = {
      0xB5,   // µ: its upper case would be the Greek Μ
      0x131,  // ı: its partner depends on the language
      0x130,  // İ: likewise
      0xDF,   // ß
      0xD7,   // ×
      0xF7,   // ÷
      0x138,  // ĸ
      0x149,  // ŉ
      0x17F,  // ſ
      0x390,  // ΐ
      0x3B0,  // ΰ
      0x3A2,  // unassigned, between Ρ and Σ
      0x4E0,  // Cyrillic beyond the code pages
      0x1E9E, 0x1F600,
  };
  for (char32_t c : kept) {
    EXPECT_EQ(Utf8(c), FoldNameCase(Utf8(c))) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(SameNameIgnoringCase(Utf8(0x131), "I"));
  EXPECT_FALSE(SameNameIgnoringCase(Utf8(0x131), Utf8(0x130)));
  EXPECT_FALSE(SameNameIgnoringCase(Utf8(0x130), "i"));
  EXPECT_FALSE(SameNameIgnoringCase(Utf8(0xB5), Utf8(0x39C)));
  // Bytes that are no valid UTF-8 stay as they are, an overlong form too:
  // it is no letter.
  EXPECT_EQ("\xC0\xE1 \xE0\x81\xA1 \xED\xA0\x80", FoldNameCase("\xC0\xE1 \xE0\x81\xA1 \xED\xA0\x80"));
  EXPECT_EQ(
      "A\xFF"
      "B",
      FoldNameCase("a\xFF"
                   "b"));
}

}  // namespace
}  // namespace package
