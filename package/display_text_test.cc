#include "package/display_text.h"

#include <gtest/gtest.h>

#include "platform/file_paths.h"

namespace package {
namespace {

TEST(DisplayText, EscapesControlBytesAndBrokenUtf8Only) {
  EXPECT_EQ("plain \xC5\x81odz.txt", DisplayText("plain \xC5\x81odz.txt"));
  EXPECT_EQ("\\x1b[31mred\\x0a", DisplayText("\x1b[31mred\n"));
  EXPECT_EQ("\\x7f\\xe9t\\xe9", DisplayText("\x7F\xE9t\xE9"));
  EXPECT_EQ("\\xc0\\xaf \\xed\\xa0\\x80", DisplayText("\xC0\xAF \xED\xA0\x80"));  // overlong, surrogate
  EXPECT_EQ("cut \\xe2\\x82", DisplayText("cut \xE2\x82"));
  EXPECT_EQ("csi\\xc2\\x9b2J nbsp\xC2\xA0", DisplayText("csi\xC2\x9B"
                                                        "2J nbsp\xC2\xA0"));  // C1 CSI; U+00A0 stays
}

// A name "ctl\x01x" and a name "ctl" 0x01 "x" must not look alike. Where
// the backslash separates names (Windows paths, a package's folder lines)
// no name holds one, and it stays as it is.
TEST(DisplayText, ShowsABackslashOfANameEscaped) {
  EXPECT_EQ("ctl\\x01x", DisplayText("ctl\x01x"));
  if (platform::IsPathSeparator('\\')) {
    EXPECT_EQ("C:\\a\\b.txt", DisplayText("C:\\a\\b.txt"));
  } else {
    EXPECT_EQ("ctl\\\\x01x", DisplayText("ctl\\x01x"));
  }
  EXPECT_EQ("maps\\deep\\c\\x01.dat", DisplayPackageText("maps\\deep\\c\x01.dat"));
}

}  // namespace
}  // namespace package
