#include "package/entry_name.h"

#include <gtest/gtest.h>

#include <string>

#include "package/display_text.h"

namespace package {
namespace {

TEST(NameFault, RefusesWhatWindowsCannotStoreOrOpensAsADevice) {
  const std::string refused[] = {
      "",
      ".",
      "..",
      "a\\b",
      "a/b",
      "c:x",
      "x:",
      "a\nb",
      "a\rb",
      "tab\t",
      std::string("zero\0byte", 9),
      "a<b",
      "a>b",
      "a\"b",
      "a|b",
      "a?b",
      "a*b",
      "dot.",
      "space ",
      "CON",
      "con",
      "PRN.txt",
      "AUX.a.b",
      "NUL .txt",
      "CON .x",
      "nul  ",
      "COM1",
      "com9.log",
      "LPT1",
      "lpt9.txt",
      "COM\xC2\xB9",
      "LPT\xC2\xB2.txt",
      "com\xC2\xB3 .a",
      "CONIN$",
      "conout$.txt",
      "CONIN$ .x",
  };
  for (const std::string& name : refused) EXPECT_NE("", NameFault(name)) << DisplayText(name);
}

TEST(NameFault, TakesOrdinaryAndNearDeviceNames) {
  const char* const taken[] = {
      "ab",
      "readme.txt",
      "..a",
      "...b",
      ".hidden",
      "CONSOLE.txt",
      "COM0",
      "LPT10",
      "COM\xC2\xB4",
      "con-fig.ini",
      "a b%s.txt",
      "\xC3\xA9t\xC3\xA9.txt",
      "\x7F"
      "del",
      "AUXILIARY",
      " lead",
  };
  for (const char* name : taken) EXPECT_EQ("", NameFault(name)) << DisplayText(name);
}

TEST(NameFault, SaysWhatIsWrong) {
  EXPECT_EQ("holds the byte 0x0A, which a file name cannot hold", NameFault("a\nb"));
  EXPECT_EQ("holds a ':' (a drive or a stream)", NameFault("x:y"));
  EXPECT_EQ("is the device name \"NUL .txt\"", NameFault("NUL .txt"));
  EXPECT_EQ("ends in a space", NameFault("ab "));
  EXPECT_EQ("ends in a dot", NameFault("ab."));
  EXPECT_EQ("is \"..\"", NameFault(".."));
  EXPECT_EQ("is empty", NameFault(""));
}

TEST(RootedPathFault, NamesADriveOrARootAndNothingElse) {
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"C:", "begins with a drive letter"},
      {"c:\\x", "begins with a drive letter"},
      {"z:/x", "begins with a drive letter"},
      {"\\x", "is an absolute path"},
      {"/x", "is an absolute path"},
      {"a:b", ""},  // a colon, which NameFault refuses
      {"1:\\x", ""},
      {"x\\", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fault, RootedPathFault(c.text)) << c.text;
}

}  // namespace
}  // namespace package
