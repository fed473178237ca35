#include "package/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

namespace package {
namespace {

// The cases are written with '/'; P gives the platform's separator.
std::string P(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return path;
}

TEST(Paths, FolderOfAndBaseNameSplitAtTheLastSeparator) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } kCases[] = {
      {"pkg.dat", "", "pkg.dat"},
      {"dir/pkg.dat", "dir/", "pkg.dat"},
      {"/a/b/pkg.dat", "/a/b/", "pkg.dat"},
      {"dir/", "dir/", ""},
      {"/", "/", ""},
      {"", "", ""},
      {"a b/c.d.dat", "a b/", "c.d.dat"},
      {"./x", "./", "x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(P(c.folder), FolderOf(P(c.path))) << c.path;
    EXPECT_EQ(c.name, BaseName(P(c.path))) << c.path;
    EXPECT_EQ(P(c.path), FolderOf(P(c.path)) + BaseName(P(c.path)));
  }
  // A backslash is a separator only where the platform takes it in a path.
  const bool backslash = platform::IsPathSeparator('\\');
  EXPECT_EQ(backslash ? "b.dat" : "a\\b.dat", BaseName("a\\b.dat"));
  EXPECT_EQ(backslash ? "a\\" : "", FolderOf("a\\b.dat"));
  EXPECT_EQ("c.dat", BaseName("a\\b/c.dat"));
}

TEST(Paths, AsFolderPrefixEndsInOneSeparator) {
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""}, {"out", "out/"}, {"out/", "out/"}, {"/", "/"}, {"a/b", "a/b/"}, {".", "./"},
  };
  for (const auto& c : kCases) EXPECT_EQ(P(c.second), AsFolderPrefix(P(c.first))) << c.first;
  // A '/' typed on Windows ends the folder as well: no second separator.
  EXPECT_EQ("out/", AsFolderPrefix("out/"));
}

TEST(Paths, ParentFolderClimbsToTheRootOrTheWorkingDirectory) {
  const std::pair<const char*, const char*> kCases[] = {
      {"/a/b/c/", "/a/b/"}, {"/a/", "/"}, {"/", "/"}, {"a/b/", "a/"}, {"a/", "./"}, {"./", "./"},
  };
  for (const auto& c : kCases) EXPECT_EQ(P(c.second), ParentFolder(P(c.first))) << c.first;
  EXPECT_EQ(P("./"), WorkingFolder());
}

}  // namespace
}  // namespace package
