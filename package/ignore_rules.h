// The item folder's ignore file: what the author keeps out of the package.
//
// One pattern a line; a line ends at a line feed, a carriage return or
// both. The file is UTF-8, UTF-16 with a byte order mark in either order,
// or bytes taken as they are. Blank lines and lines that begin with '#'
// are skipped; '!' re-includes what an earlier line ignored (the last line
// that matches decides); a trailing '/' matches folders only; a leading
// '/' or a '/' in the middle ("\/" is one too) anchors the pattern to the
// item folder, otherwise it matches a name at any depth. Within one name
// '*' matches any run of characters, '?' one character and "[a-z]" /
// "[!0-9]" / "[[:digit:]]" one of a set; a whole "**" name matches any
// number of folders ("**/x", "a/**/x", "a/**"; "***" is "**"). A
// backslash takes the next character as it is, trailing blanks and tabs
// are dropped unless escaped. ASCII letters match without regard to case,
// as the package compares names, so a pattern means the same on every
// platform.
#ifndef QUORVEL_PACKAGE_IGNORE_RULES_H_
#define QUORVEL_PACKAGE_IGNORE_RULES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace package {

// The ignore file's name in the item folder; the file itself is never packed.
// Its letter case counts for nothing, on every platform.
extern const char kIgnoreFileName[];

// True when `name`, an entry of the item folder, is the ignore file's.
bool IsIgnoreFileName(std::string_view name);

struct IgnoreRule {
  std::string text;  // the line as written, trailing blanks dropped
  size_t line = 0;   // 1 for the first line
  bool negated = false;
  bool folderOnly = false;
  bool anchored = false;
  // The pattern's names between slashes, escapes still in.
  std::vector<std::string> names;
};

class IgnoreRules {
 public:
  // Reads the bytes of an ignore file; `fileName` is how messages name it.
  // False with `error` naming the file, and the line where one is at fault,
  // when the bytes are no text (a NUL byte, or not what their byte order
  // mark says) or a line is malformed (an unclosed '[', an unknown class, a
  // lone trailing backslash, no name at all, an empty name, "." or ".." as
  // a name).
  [[nodiscard]] static bool Parse(std::string_view bytes, const std::string& fileName, IgnoreRules* rules,
                                  std::string* error);

  bool empty() const { return rules_.empty(); }

  // The last rule that matches `path`, relative to the item folder with
  // '/' between names, or nullptr when none does. The entry is ignored when
  // that rule is not negated.
  const IgnoreRule* Decide(std::string_view path, bool isFolder) const;
  // The rule that ignores `path`, or nullptr when it is not ignored.
  const IgnoreRule* Ignoring(std::string_view path, bool isFolder) const;
  // True when `path` or a folder above it is ignored: what a walk that
  // never enters an ignored folder never reaches.
  bool Covers(std::string_view path, bool isFolder) const;

 private:
  std::vector<IgnoreRule> rules_;
};

// One name against one name of a pattern ('*', '?', sets and escapes; no
// '/'). The pattern must have passed Parse.
bool MatchIgnoreName(std::string_view pattern, std::string_view name);

}  // namespace package

#endif  // QUORVEL_PACKAGE_IGNORE_RULES_H_
