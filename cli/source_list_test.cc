#include "cli/source_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_tree.h"

namespace cli {
namespace {

using Paths = std::vector<std::string>;

TEST(SourceList, LinesNameSourcePathsUnlessBlankOrComments) {
  const struct {
    const char* text;
    Paths paths;
  } kCases[] = {
      {"", {}},
      {"a.txt", {"a.txt"}},
      {"a.txt\nb.txt\n", {"a.txt", "b.txt"}},
      {"a.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}},
      {"\n\n \t \r\n", {}},
      {"# a.txt\n  #b.txt\n\t# c\nd.txt", {"d.txt"}},
      // Only a first character # makes a comment; blanks inside and around a path are its own.
      {"a#b.txt\n  c d.txt \n", {"a#b.txt", "  c d.txt "}},
      {"\xEF\xBB\xBF"
       "a.txt\r\n",
       {"a.txt"}},
      {"\xEF\xBB\xBF# only a comment", {}},
      // A mark past the start is a name's bytes, and a lone CR ends no line.
      {"a.txt\n\xEF\xBB\xBF"
       "b.txt",
       {"a.txt",
        "\xEF\xBB\xBF"
        "b.txt"}},
      {"a.txt\rb.txt\r\r\n", {"a.txt\rb.txt\r"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.paths, SourcePathsIn(c.text)) << testing::PrintToString(c.text);
}

TEST(SourceList, ArgumentsExpandListFilesInPlace) {
  testing_support::TestTree tree;
  tree.AddFile("one.txt", "# first\nx/a.txt\n\nx/b.txt\n");
  tree.AddFile("none.txt", "# nothing here\n");
  Paths sources;
  std::string error;
  ASSERT_TRUE(ExpandSourceArguments(
      {"p.txt", "@" + tree.Path("one.txt"), "@" + tree.Path("none.txt"), "q.txt"}, &sources, &error))
      << error;
  EXPECT_EQ((Paths{"p.txt", "x/a.txt", "x/b.txt", "q.txt"}), sources);

  Paths empty;
  EXPECT_FALSE(ExpandSourceArguments({"@" + tree.Path("none.txt")}, &empty, &error));
  EXPECT_EQ("the list files name no source path", error);

  Paths missing;
  EXPECT_FALSE(ExpandSourceArguments({"p.txt", "@" + tree.Path("gone.txt")}, &missing, &error));
  EXPECT_EQ(0u, error.find("cannot read the list file " + tree.Path("gone.txt") + ": ")) << error;
  EXPECT_GT(error.size(), ("cannot read the list file " + tree.Path("gone.txt") + ": ").size()) << error;
}

// A list file is text: a NUL byte (UTF-16 from PowerShell's ">", a package
// named by mistake, a device that never ends) refuses it at once, with the
// file, before it fills the memory.
TEST(SourceList, AListFileThatHoldsANulByteIsRefused) {
  testing_support::TestTree tree;
  tree.AddFile("utf16.txt", std::string("\xFF\xFE"
                                        "a\0.\0t\0x\0t\0\r\0\n\0",
                                        16));
  std::vector<std::string> lists = {tree.Path("utf16.txt")};
#ifndef _WIN32
  lists.push_back("/dev/zero");
#endif
  for (const std::string& list : lists) {
    Paths sources;
    std::string error;
    ASSERT_FALSE(ExpandSourceArguments({"@" + list}, &sources, &error)) << list;
    EXPECT_EQ("cannot read the list file " + list +
                  ": it holds a NUL byte, which a list of paths never holds (is it UTF-16?)",
              error);
  }
}

}  // namespace
}  // namespace cli
