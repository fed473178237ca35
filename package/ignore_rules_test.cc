#include "package/ignore_rules.h"

#include <gtest/gtest.h>

namespace package {
namespace {

struct MatchCase {
  const char* file;  // the ignore file's text
  const char* path;  // relative to the item folder
  bool isFolder;
  bool ignored;
};

IgnoreRules Parsed(const std::string& text) {
  IgnoreRules rules;
  std::string error;
  EXPECT_TRUE(IgnoreRules::Parse(text, ".quorvelignore", &rules, &error)) << error;
  return rules;
}

TEST(IgnoreRules, DecidesEachPathAsTheLastMatchingLineSays) {
  const MatchCase cases[] = {
      // A name without a slash matches at any depth, files and folders.
      {"*.psd", "cover.psd", false, true},
      {"*.psd", "art/deep/cover.psd", false, true},
      {"*.psd", "cover.psd.txt", false, false},
      {"*.psd", "art.psd", true, true},
      {"Thumbs.db", "maps/Thumbs.db", false, true},
      // ASCII letters without regard to case, on every platform; other
      // letters exactly.
      {"thumbs.DB", "THUMBS.db", false, true},
      {"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.txt", false, false},  // été / ÉTÉ
      {"[a-c]x", "Bx", false, true},
      {"[!a-c]x", "Bx", false, false},
      // '*' and '?' stay within one name and take whole characters.
      {"a*z", "a/z", false, false},
      {"a?c",
       "a\xC3\xA9"
       "c",
       false, true},  // aéc: é is one character
      {"a?c", "abbc", false, false},
      {"a*b*c", "aXbYbZc", false, true},
      {"a*b*c", "aXbYbZ", false, false},
      // Sets: ranges, negation with ! or ^, a leading ] is a member.
      {"[0-9][0-9].bin", "42.bin", false, true},
      {"[^0-9]*.bin", "42.bin", false, false},
      {"[]x]", "]", false, true},
      {"[a-]", "-", false, true},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", false, true},  // [à-ÿ] holds é
      // A trailing slash: folders only.
      {"build/", "build", true, true},
      {"build/", "build", false, false},
      {"build/", "src/build", true, true},
      // A leading slash or one in the middle anchors to the item folder.
      {"/notes.txt", "notes.txt", false, true},
      {"/notes.txt", "maps/notes.txt", false, false},
      {"maps/*.bak", "maps/a.bak", false, true},
      {"maps/*.bak", "x/maps/a.bak", false, false},
      {"maps/*.bak", "maps/deep/a.bak", false, false},
      // "**" across folders: leading, in the middle, trailing.
      {"**/cache", "cache", true, true},
      {"**/cache", "a/b/cache", false, true},
      {"maps/**/x.bin", "maps/x.bin", false, true},
      {"maps/**/x.bin", "maps/a/b/x.bin", false, true},
      {"maps/**/x.bin", "other/a/x.bin", false, false},
      {"maps/**", "maps/a/b", false, true},
      {"maps/**", "maps", true, false},
      {"a**b", "aXYb", false, true},  // inside a name, ** is *
      // '!' re-includes; the last matching line decides, so order counts.
      {"*.psd\n!keep.psd", "keep.psd", false, false},
      {"*.psd\n!keep.psd", "drop.psd", false, true},
      {"!keep.psd\n*.psd", "keep.psd", false, true},
      // Escapes: a literal '#', '!', '*', '[', trailing blank.
      {"\\#notes", "#notes", false, true},
      {"\\!important", "!important", false, true},
      {"star\\*", "star*", false, true},
      {"star\\*", "stars", false, false},
      {"\\[x]", "[x]", false, true},
      {"x\\ ", "x ", false, true},
      {"x  ", "x", false, true},
      // Comments and blank lines are skipped; a CR LF file and a byte order
      // mark read the same.
      {"# *.txt\n\n   \n", "a.txt", false, false},
      {"\xEF\xBB\xBF*.txt\r\n*.bak\r\n", "a.txt", false, true},
      {"*.txt\r\n*.bak\r\n", "a.bak", false, true},
  };
  for (const MatchCase& c : cases) {
    IgnoreRules rules = Parsed(c.file);
    EXPECT_EQ(c.ignored, rules.Ignoring(c.path, c.isFolder) != nullptr)
        << "file \"" << c.file << "\", path " << c.path << (c.isFolder ? "/" : "");
  }
}

TEST(IgnoreRules, TheDecidingRuleCarriesItsLine) {
  IgnoreRules rules = Parsed("# work files\n*.psd\n\n!keep.psd\n");
  const IgnoreRule* rule = rules.Decide("art/cover.psd", false);
  ASSERT_NE(nullptr, rule);
  EXPECT_EQ(2u, rule->line);
  EXPECT_EQ("*.psd", rule->text);
  rule = rules.Decide("keep.psd", false);
  ASSERT_NE(nullptr, rule);
  EXPECT_EQ(4u, rule->line);
  EXPECT_TRUE(rule->negated);
  EXPECT_EQ(nullptr, rules.Decide("readme.txt", false));
}

TEST(IgnoreRules, AnIgnoredFolderCoversWhatLiesBelowIt) {
  // Nothing below an ignored folder can be taken back: the walk never
  // enters it.
  IgnoreRules rules = Parsed(".git/\nart\n!art/keep.png\n");
  EXPECT_TRUE(rules.Covers(".git/objects/ab", false));
  EXPECT_TRUE(rules.Covers("art/keep.png", false));
  EXPECT_TRUE(rules.Covers("maps/art", true));
  EXPECT_FALSE(rules.Covers("maps/git/x", false));
  EXPECT_FALSE(rules.Covers(".gitignore", false));
}

TEST(IgnoreRules, AMalformedLineIsNamedWithItsFileAndLine) {
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"*.psd\n[abc\n", "items/.quorvelignore line 2: a '[' that is not closed in \"[abc\""},
      {"ok\n\n\nend\\", "items/.quorvelignore line 4: a backslash with nothing after it in \"end\\\""},
      {"!\n", "items/.quorvelignore line 1: a pattern with no name in \"!\""},
      {"/\n", "items/.quorvelignore line 1: a pattern with no name in \"/\""},
      {"a//b\n", "items/.quorvelignore line 1: an empty name between two slashes in \"a//b\""},
      {"./x\n", "items/.quorvelignore line 1: \".\" as a name, which matches nothing in \"./x\""},
      {"[a/b]\n", "items/.quorvelignore line 1: a '[' that is not closed in \"[a/b]\""},
  };
  for (const auto& c : cases) {
    IgnoreRules rules;
    std::string error;
    EXPECT_FALSE(IgnoreRules::Parse(c.file, "items/.quorvelignore", &rules, &error)) << c.file;
    EXPECT_EQ(c.error, error);
    EXPECT_TRUE(rules.empty());
  }
}

}  // namespace
}  // namespace package
