#include "package/ignore_rules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::Utf16WithMark;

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
      // Bytes that are no valid UTF-8 (an overlong '/', a surrogate) are a
      // character each.
      {"?", "\xE0\x80\xAF", false, false},
      {"???", "\xE0\x80\xAF", false, true},
      {"?", "\xED\xA0\x80", false, false},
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
      // Old Mac files end lines with a carriage return alone.
      {"*.txt\r*.bak\r", "a.bak", false, true},
      {"*.txt\r\r*.bak", "a.bak", false, true},
      // Character classes, ASCII only, letter case aside as everywhere.
      {"[[:upper:]]", "A", false, true},
      {"[[:upper:]]", "a", false, true},
      {"[[:lower:]]", "A", false, true},
      {"[[:digit:]]x", "5x", false, true},
      {"[[:digit:]]x", "ax", false, false},
      {"[[:alpha:]]", "Q", false, true},
      {"[[:alpha:]]", "1", false, false},
      {"[[:alpha:]]", "\xC3\xA9", false, false},  // é
      {"[[:alnum:]]", "_", false, false},
      {"[[:space:]]x", " x", false, true},
      {"[[:blank:]]x", " x", false, true},
      {"[[:punct:]]", "!", false, true},
      {"[[:punct:]]", "a", false, false},
      {"[[:xdigit:]]", "f", false, true},
      {"[[:xdigit:]]", "g", false, false},
      {"[[:graph:]]", " ", false, false},
      {"[[:print:]]", " ", false, true},
      {"[![:digit:]]", "5", false, false},
      {"[a[:digit:]]", "5", false, true},
      {"[[:digit:][:upper:]]", "B", false, true},
      // A '-' after a class is itself; "[:" without ":]" is a '['.
      {"[[:digit:]-z]", "-", false, true},
      {"[[:digit:]-z]", "y", false, false},
      {"[[:a]", "a", false, true},
      {"[[:a]", "[", false, true},
      // A range's first character is a member by itself: "[x-a]" holds x
      // and nothing from the reversed range.
      {"[x-a]", "x", false, true},
      {"[x-a]", "b", false, false},
      {"[x-a]", "a", false, false},
      {"[!x-a]", "b", false, true},
      {"[a-c-e]", "d", false, false},
      {"[a-c-e]", "-", false, true},
      {"[\\]]", "]", false, true},
      {"[!]]", "a", false, true},
      {"a[]-]b", "a-b", false, true},
      // An escaped slash is a slash, and anchors as one does.
      {"dir\\/ab", "dir/ab", false, true},
      {"dir\\/ab", "x/dir/ab", false, false},
      {"**\\/ab", "x/y/ab", false, true},
      {"**\\/ab", "ab", false, true},  // as "**/ab"; git wants a folder here
      // A name of stars alone is "**"; an escaped star is a star.
      {"***/ab", "ab", false, true},
      {"***/ab", "x/y/ab", false, true},
      {"***/ab", "xab", false, false},
      {"a/***/b", "a/x/y/b", false, true},
      {"a/***", "a/x", false, true},
      {"a/***", "a", true, false},
      {"a\\**", "a*x", false, true},
      {"a\\**", "ax", false, false},
      {"\\***/ab", "xy/ab", false, false},
      // Several "**": each takes what it must.
      {"a/**/b/**/c", "a/x/b/y/z/c", false, true},
      {"a/**/b/**/c", "a/x/c/y/b", false, false},
      {"a/**/**/b", "a/b", false, true},
      {"**/a/**/a", "a/a", false, true},
      {"**/a/**/a", "x/a/b", false, false},
      {"**/a/*/**", "a/b", false, false},
      {"**/a/*/**", "x/a/b/c", false, true},
  };
  for (const MatchCase& c : cases) {
    IgnoreRules rules = Parsed(c.file);
    EXPECT_EQ(c.ignored, rules.Ignoring(c.path, c.isFolder) != nullptr)
        << "file \"" << c.file << "\", path " << c.path << (c.isFolder ? "/" : "");
  }
}

// What PowerShell's '>' and Notepad's "Unicode" save reads as its text.
TEST(IgnoreRules, ReadsUtf16WithEitherByteOrder) {
  for (bool little : {true, false}) {
    IgnoreRules rules =
        Parsed(Utf16WithMark(u"# \u00E9t\u00E9\r\n*.psd\r\n\u00E9t\u00E9/\r\nmap\U0001F5FA.bin", little));
    EXPECT_TRUE(rules.Ignoring("art/cover.psd", false)) << little;
    EXPECT_TRUE(rules.Ignoring("\xC3\xA9t\xC3\xA9", true)) << little;
    EXPECT_TRUE(rules.Ignoring("map\xF0\x9F\x97\xBA.bin", false)) << little;
    EXPECT_FALSE(rules.Ignoring("cover.png", false)) << little;
    const IgnoreRule* rule = rules.Decide("x.psd", false);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(2u, rule->line);
  }
}

TEST(IgnoreRules, RefusesBytesThatAreNoTextInTheirEncoding) {
  using namespace std::string_literals;
  const std::string nul = "a NUL byte: save the file as UTF-8, or as UTF-16 with a byte order mark";
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      // UTF-16 without its mark, and a stray NUL.
      {"*\0.\0p\0s\0d\0\n\0"s, "line 1: " + nul},
      {"ok\r\nok\rx\0y\n"s, "line 3: " + nul},
      {Utf16WithMark(u"ok\n\0"s, true), "line 2: " + nul},
      // Not what the byte order mark says.
      {"\xEF\xBB\xBFok\ncaf\xE9\n", "line 2: bytes that are not UTF-8, which its byte order mark says it is"},
      {"\xEF\xBB\xBF\xC0\xAF", "line 1: bytes that are not UTF-8, which its byte order mark says it is"},
      {Utf16WithMark(u"*.psd\n", true) + "*",
       ": UTF-16, by its byte order mark, with an odd number of bytes"},
      {Utf16WithMark(u"ok\n\xD800x", false),
       "line 2: half of a UTF-16 surrogate pair, which is no character"},
      {Utf16WithMark(u"ok\r\xDC00", true), "line 2: half of a UTF-16 surrogate pair, which is no character"},
  };
  for (const auto& c : cases) {
    IgnoreRules rules;
    std::string error;
    EXPECT_FALSE(IgnoreRules::Parse(c.file, "items/.quorvelignore", &rules, &error)) << c.error;
    EXPECT_EQ("items/.quorvelignore" + std::string(c.error[0] == ':' ? "" : " ") + c.error, error);
    EXPECT_TRUE(rules.empty());
  }
}

// A plain reading of "**", which tries every number of names at each: the
// matcher must agree with it on every pair, without its cost.
bool ReferenceMatch(const std::vector<std::string>& pattern, size_t p, const std::vector<std::string>& path,
                    size_t n) {
  if (p == pattern.size()) return n == path.size();
  if (pattern[p] == "**") {
    if (p + 1 == pattern.size()) return n < path.size();
    for (size_t skip = n; skip <= path.size(); ++skip) {
      if (ReferenceMatch(pattern, p + 1, path, skip)) return true;
    }
    return false;
  }
  return n < path.size() && MatchIgnoreName(pattern[p], path[n]) &&
         ReferenceMatch(pattern, p + 1, path, n + 1);
}

TEST(IgnoreRules, AgreesWithAPlainReadingOfManyStarsOnRandomPairs) {
  std::mt19937 random(7);
  const char* patternNames[] = {"a", "b", "*", "**", "?", "a*", "***"};
  const char* pathNames[] = {"a", "b", "ab", "ba"};
  for (int pair = 0; pair < 4000; ++pair) {
    std::vector<std::string> pattern, path;
    std::string text;
    for (size_t k = 1 + random() % 6; k > 0; --k) {
      pattern.push_back(patternNames[random() % 7]);
      text += "/" + pattern.back();
      if (pattern.back() == "***") pattern.back() = "**";
    }
    std::string joined;
    for (size_t k = 1 + random() % 7; k > 0; --k) {
      path.push_back(pathNames[random() % 4]);
      joined += (joined.empty() ? "" : "/") + path.back();
    }
    IgnoreRules rules = Parsed(text);
    EXPECT_EQ(ReferenceMatch(pattern, 0, path, 0), rules.Ignoring(joined, false) != nullptr)
        << text << " against " << joined;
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
      {"[[:foo:]]\n", "items/.quorvelignore line 1: an unknown character class \"[:foo:]\" in \"[[:foo:]]\""},
      {"[[:\x1B:]]\n",
       "items/.quorvelignore line 1: an unknown character class \"[:\\x1b:]\" in \"[[:\\x1b:]]\""},
      {"[[::]]\n", "items/.quorvelignore line 1: an unknown character class \"[::]\" in \"[[::]]\""},
      {"[[:digit:]\n", "items/.quorvelignore line 1: a '[' that is not closed in \"[[:digit:]\""},
      // A trailing slash, escaped or not, says "folders only" first.
      {"ab\\/\n", "items/.quorvelignore line 1: a backslash with nothing after it in \"ab\\/\""},
      // Lines quoted as they can be shown: bytes that are not UTF-8 (a file
      // saved in a Windows code page) and control bytes escaped.
      {"caf\xE9[\n", "items/.quorvelignore line 1: a '[' that is not closed in \"caf\\xe9[\""},
      {"x\x1B[31m[\n", "items/.quorvelignore line 1: a '[' that is not closed in \"x\\x1b[31m[\""},
      // Old Mac line ends count lines too.
      {"a\rb\r\r[\r", "items/.quorvelignore line 4: a '[' that is not closed in \"[\""},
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
