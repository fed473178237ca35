/*
 * Checks how AnalyseSourcePath cuts a path at its last separators into file name, item folder and
 * category, and the file name into stem and extension. One loop runs a table of backslash paths,
 * with ExpectField telling an absent folder from an empty one. A second test passes '/' as the
 * separator.
 */
#include "package/source_path.h"

#include <gtest/gtest.h>

namespace package {
namespace {

// "-" marks a field without a value.
struct SplitCase {
  const char* input;
  const char* fileName;
  const char* itemFolder;
  const char* categoryFolder;
  const char* categoryPath;
  // Ends at the first dot, while the extension follows the last: "a.b.WAV" gives "a" and "WAV".
  // For ".mp3" both are empty.
  const char* stem;
  const char* extension;
  // Stops at 3 however deep the path is, and leaves out a separator at the very start:
  // \outings\Lake\outing.def counts 2, so it has no category.
  int separators;
};

const SplitCase kSplitCases[] = {
    {R"(C:\Content\outings\Lake Trip\outing.def)", "outing.def", "Lake Trip", "outings",
     R"(C:\Content\outings)", "outing", "def", 3},
    {R"(C:\A\B\C\D\E\f.txt)", "f.txt", "E", "D", R"(C:\A\B\C\D)", "f", "txt", 3},
    {R"(C:\a\b\c\)", "", "c", "b", R"(C:\a\b)", "", "", 3},
    {R"(\\server\share\a\b.txt)", "b.txt", "a", "share", R"(\\server\share)", "b", "txt", 3},
    {R"(x\outings\Lake\outing.def)", "outing.def", "Lake", "outings", R"(x\outings)", "outing", "def", 3},
    {R"(C:\cat\\file)", "file", "", "cat", R"(C:\cat)", "file", "", 3},
    {R"(a\\\b)", "b", "", "", R"(a\)", "b", "", 3},
    {R"(C:\x\y\a.b.WAV)", "a.b.WAV", "y", "x", R"(C:\x)", "a", "WAV", 3},
    {R"(C:\x\y\..mp3)", "..mp3", "y", "x", R"(C:\x)", "", "mp3", 3},
    {R"(C:\x\y\.mp3)", ".mp3", "y", "x", R"(C:\x)", "", "", 3},
    {R"(C:\x\y\x.)", "x.", "y", "x", R"(C:\x)", "x", "", 3},
    {R"(C:\x\y\README)", "README", "y", "x", R"(C:\x)", "README", "", 3},
    {R"(C:\Lake\outing.def)", "outing.def", "Lake", "-", "-", "outing", "def", 2},
    {R"(\outings\Lake\outing.def)", "outing.def", "Lake", "-", "-", "outing", "def", 2},
    {"C:/x/y/z.wav", "", "-", "-", "-", "", "", 0},
    {R"(\)", "", "-", "-", "-", "", "", 0},
    {R"(C:\splash.wav)", "splash.wav", "-", "-", "-", "splash", "wav", 1},
};

// An empty string is a value: in a\\\b the separators touch, so the item folder is "" and hasValue
// must still be true.
void ExpectField(const char* name, const char* expected, bool hasValue, const std::string& actual) {
  if (std::string(expected) == "-") {
    EXPECT_FALSE(hasValue) << name << " should have no value";
  } else {
    EXPECT_TRUE(hasValue) << name << " should have a value";
    EXPECT_EQ(expected, actual) << name;
  }
}

TEST(AnalyseSourcePath, SplitsTheLastThreeComponents) {
  for (const SplitCase& c : kSplitCases) {
    // Names the path in a failure message, since all rows share the checks below.
    SCOPED_TRACE(c.input);
    SourcePathParts parts = AnalyseSourcePath(c.input);
    EXPECT_EQ(c.separators, parts.separatorsFound);
    EXPECT_EQ(c.fileName, parts.fileName);
    EXPECT_EQ(c.stem, parts.stem);
    EXPECT_EQ(c.extension, parts.extension);
    ExpectField("itemFolder", c.itemFolder, parts.hasItemFolder(), parts.itemFolder);
    // One flag covers the category's folder and path, so a row has "-" in both or in neither.
    ExpectField("categoryFolder", c.categoryFolder, parts.hasCategory(), parts.categoryFolder);
    ExpectField("categoryPath", c.categoryPath, parts.hasCategory(), parts.categoryPath);
  }
}

TEST(AnalyseSourcePath, TakesTheSeparatorItIsGiven) {
  SourcePathParts parts = AnalyseSourcePath("/home/me/outings/Lake Trip/outing.def", '/');
  EXPECT_EQ(3, parts.separatorsFound);
  EXPECT_EQ("outing.def", parts.fileName);
  EXPECT_EQ("Lake Trip", parts.itemFolder);
  EXPECT_EQ("outings", parts.categoryFolder);
  EXPECT_EQ("/home/me/outings", parts.categoryPath);

  // With '/' as separator, a backslash is an ordinary character.
  parts = AnalyseSourcePath(R"(/a\b/c\d/e.wav)", '/');
  // The slash at the start is not counted, which leaves two of three.
  EXPECT_EQ(2, parts.separatorsFound);
  EXPECT_EQ(R"(c\d)", parts.itemFolder);
}

}  // namespace
}  // namespace package
