/*
 * Runs CheckExtractPath over two tables of folder and name lines. Lines in the first must be
 * accepted and split exactly; those in the second must be refused with a fault that contains a
 * given phrase, and leave the path empty. The last test pins two whole fault texts, one about a
 * folder line and one about a name line.
 */
#include "package/extract_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace package {
namespace {

struct SafeCase {
  std::string folderLine, name;
  std::vector<std::string> folders;
};

TEST(ExtractPaths, SafeLinesSplitIntoFoldersAndName) {
  // Near misses of the refusals: "..a" only starts with dots, "CONSOLE" only starts with a device
  // name, and COM0 and LPT10 lie outside the numbers 1 to 9. The byte 0xE9 alone is not UTF-8 and
  // still passes. "\x7F" stands apart from "del" because a hex escape would take the "de" as more
  // digits.
  const SafeCase cases[] = {
      {".", "readme.txt", {}},
      {"maps\\", "lake.bin", {"maps"}},
      {"maps\\deep\\", "c.dat", {"maps", "deep"}},
      {"Lake Trip\\100% done\\", "a b%s.txt", {"Lake Trip", "100% done"}},
      {"..a\\", "...b", {"..a"}},
      {".hidden\\", "CONSOLE.txt", {".hidden"}},
      {"COM0\\LPT10\\", "con-fig.ini", {"COM0", "LPT10"}},
      {"x\\", std::string("\xE9t\xE9.txt"), {"x"}},
      {"d\\",
       "\x7F"
       "del",
       {"d"}},
  };
  for (const SafeCase& c : cases) {
    ExtractPath path;
    std::string fault;
    ASSERT_TRUE(CheckExtractPath(c.folderLine, c.name, &path, &fault))
        << c.folderLine << c.name << ": " << fault;
    EXPECT_EQ(c.folders, path.folders) << c.folderLine;
    EXPECT_EQ(c.name, path.name);
  }
}

struct RefusedCase {
  std::string folderLine, name;
  std::string reason;  // part of the fault text
};

TEST(ExtractPaths, EveryEscapeOrUnsafeNameIsRefused) {
  // The phrase also shows which check answered: "D:a.txt" is stopped as a drive letter, while
  // "ab:c\" has its colon one place too late for that and is stopped for the ':' itself. The name
  // with a NUL is built with its length, 3, since a plain literal would end after "a".
  const RefusedCase cases[] = {
      // Absolute paths and drive letters.
      {"\\etc\\", "passwd", "absolute path"},
      {"/etc/", "passwd", "absolute path"},
      {".", "/etc/passwd", "absolute path"},
      {".", "\\x", "absolute path"},
      {"C:\\Windows\\", "a.dll", "drive letter"},
      {"c:x\\", "a.txt", "drive letter"},
      {".", "D:a.txt", "drive letter"},
      // Dot components and empty components.
      {"..\\", "evil.txt", "\"..\""},
      {"a\\..\\..\\", "evil.txt", "\"..\""},
      {".\\", "a.txt", "\".\""},
      {"a\\.\\", "a.txt", "\".\""},
      {".", "..", "\"..\""},
      {".", ".", "\".\""},
      {"a\\\\", "b.txt", "empty name"},
      {"", "b.txt", "neither"},
      {".", "", "empty name"},
      {"a", "b.txt", "neither"},
      {"a\\b", "c.txt", "neither"},
      // Streams.
      {".", "a.txt:hidden", "':'"},
      {"ab:c\\", "c.txt", "':'"},
      // Reserved device names, with and without an extension, any case.
      {".", "CON", "device name"},
      {".", "con.txt", "device name"},
      {"prn\\", "a.txt", "device name"},
      {"Aux.tar.gz\\", "a.txt", "device name"},
      {".", "NUL", "device name"},
      {".", "com1", "device name"},
      {".", "COM9.log", "device name"},
      {"LPT1\\", "a.txt", "device name"},
      {".", "lpt9", "device name"},
      // Trailing dot or space.
      {".", "a.txt.", "ending in a dot"},
      {"dir.\\", "a.txt", "ending in a dot"},
      {".", "a.txt ", "ending in a space"},
      {"dir \\", "a.txt", "ending in a space"},
      // Bytes a Windows name cannot hold.
      {".", "a/b.txt", "0x2F"},
      {"a/b\\", "c.txt", "0x2F"},
      {".", "a\\b.txt", "0x5C"},
      {".", "a<b", "0x3C"},
      {".", "a>b", "0x3E"},
      {".", "a\"b", "0x22"},
      {".", "a|b", "0x7C"},
      {".", "a?b", "0x3F"},
      {"*\\", "b.txt", "0x2A"},
      {".", std::string("a\0b", 3), "0x00"},
      {".",
       "a\x1F"
       "b",
       "0x1F"},
      {"a\rb\\", "c.txt", "0x0D"},
  };
  for (const RefusedCase& c : cases) {
    ExtractPath path;
    std::string fault;
    EXPECT_FALSE(CheckExtractPath(c.folderLine, c.name, &path, &fault)) << c.folderLine << " / " << c.name;
    EXPECT_NE(std::string::npos, fault.find(c.reason)) << c.folderLine << " / " << c.name << ": " << fault;
    // For "a\..\..\" the folder "a" was stored before ".." was met, so this also checks that a
    // refusal takes back what it had filled in.
    EXPECT_TRUE(path.folders.empty() && path.name.empty()) << c.folderLine << " / " << c.name;
  }
}

TEST(ExtractPaths, FaultNamesTheLineItIsAbout) {
  ExtractPath path;
  std::string fault;
  ASSERT_FALSE(CheckExtractPath("ok\\..\\", "fine.txt", &path, &fault));
  EXPECT_EQ("folder line \"ok\\..\\\" holds the name \"..\"", fault);
  // The same path and fault serve again, so the second call has to replace the first text. Here
  // the folder line passes and the name alone is at fault.
  ASSERT_FALSE(CheckExtractPath("ok\\", "LPT3.dat", &path, &fault));
  EXPECT_EQ("name line \"LPT3.dat\" holds the device name \"LPT3.dat\"", fault);
}

}  // namespace
}  // namespace package
