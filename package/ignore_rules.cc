#include "package/ignore_rules.h"

#include <cstdint>

#include "base/ascii.h"

namespace package {

const char kIgnoreFileName[] = ".quorvelignore";

namespace {

// The length of the character at `at`: a whole UTF-8 sequence, or one byte
// where the bytes are not valid UTF-8 (a Linux name may be anything).
size_t CharLength(std::string_view text, size_t at) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
  if (at + length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The character at `at` as a number, for the ranges of a set.
uint32_t CharCode(std::string_view text, size_t at, size_t length) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  if (length == 1) return c;
  uint32_t code = c & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return code;
}

uint32_t OtherCase(uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

// The end of the set that opens at `open` (its '['), just past its ']';
// npos when it is not closed.
size_t SetEnd(std::string_view pattern, size_t open) {
  size_t at = open + 1;
  if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) ++at;
  // A ']' right after the opening stands for itself.
  if (at < pattern.size() && pattern[at] == ']') ++at;
  while (at < pattern.size() && pattern[at] != ']') {
    if (pattern[at] == '\\') ++at;
    if (at < pattern.size()) at += CharLength(pattern, at);
  }
  return at < pattern.size() ? at + 1 : std::string_view::npos;
}

// The set pattern[open, end) holds the character `c`, or its other case.
bool SetHolds(std::string_view pattern, size_t open, size_t end, uint32_t c) {
  size_t at = open + 1;
  bool negated = at < end && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool found = false;
  bool first = true;
  auto next = [&](uint32_t* code) {
    if (pattern[at] == '\\') ++at;
    size_t length = CharLength(pattern, at);
    *code = CharCode(pattern, at, length);
    at += length;
  };
  while (at < end - 1 && (first || pattern[at] != ']')) {
    first = false;
    uint32_t low, high;
    next(&low);
    high = low;
    if (at + 1 < end - 1 && pattern[at] == '-') {
      ++at;
      next(&high);
    }
    if ((c >= low && c <= high) || (OtherCase(c) >= low && OtherCase(c) <= high)) found = true;
  }
  return found != negated;
}

// Why one name of a pattern is malformed, or "" when it is not.
std::string NameProblem(std::string_view name) {
  if (name.empty()) return "an empty name between two slashes";
  if (name == "." || name == "..") return "\"" + std::string(name) + "\" as a name, which matches nothing";
  for (size_t at = 0; at < name.size(); ++at) {
    if (name[at] == '\\') {
      if (++at == name.size()) return "a backslash with nothing after it";
    } else if (name[at] == '[') {
      size_t end = SetEnd(name, at);
      if (end == std::string_view::npos) return "a '[' that is not closed";
      at = end - 1;
    }
  }
  return "";
}

// Trailing blanks go, unless a backslash keeps the last of them.
std::string_view TrimTrailingBlanks(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) {
    size_t slashes = 0;
    while (slashes < end - 1 && line[end - 2 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1) break;
    --end;
  }
  return line.substr(0, end);
}

// The names of `path` between slashes.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

// Pattern names from `p` on against path names from `n` on; "**" takes
// any number of path names (at least one when it ends the pattern, so that
// "a/**" is what lies inside a, not a itself).
bool MatchNames(const std::vector<std::string>& pattern, size_t p, const std::vector<std::string_view>& path,
                size_t n) {
  for (; p < pattern.size(); ++p, ++n) {
    if (pattern[p] == "**") {
      if (p + 1 == pattern.size()) return n < path.size();
      for (size_t skip = n; skip <= path.size(); ++skip) {
        if (MatchNames(pattern, p + 1, path, skip)) return true;
      }
      return false;
    }
    if (n == path.size() || !MatchIgnoreName(pattern[p], path[n])) return false;
  }
  return n == path.size();
}

bool Matches(const IgnoreRule& rule, const std::vector<std::string_view>& path, bool isFolder) {
  if (rule.folderOnly && !isFolder) return false;
  if (!rule.anchored) return MatchIgnoreName(rule.names[0], path.back());
  return MatchNames(rule.names, 0, path, 0);
}

}  // namespace

bool MatchIgnoreName(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  // Where the last '*' was and how much of the name it has taken: on a
  // mismatch it takes one character more.
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      char c = pattern[p];
      if (c == '*') {
        while (p < pattern.size() && pattern[p] == '*') ++p;
        starP = p;
        starN = n;
        continue;
      }
      size_t length = CharLength(name, n);
      if (c == '?') {
        ++p;
        n += length;
        continue;
      }
      if (c == '[') {
        size_t end = SetEnd(pattern, p);
        if (SetHolds(pattern, p, end, CharCode(name, n, length))) {
          p = end;
          n += length;
          continue;
        }
      } else {
        if (c == '\\') ++p;
        if (base::AsciiUpper(static_cast<unsigned char>(pattern[p])) ==
            base::AsciiUpper(static_cast<unsigned char>(name[n]))) {
          ++p;
          ++n;
          continue;
        }
      }
    }
    if (starP == std::string_view::npos) return false;
    starN += CharLength(name, starN);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IgnoreRules::Parse(std::string_view text, const std::string& fileName, IgnoreRules* rules,
                        std::string* error) {
  rules->rules_.clear();
  // A byte order mark from an editor on Windows is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimTrailingBlanks(line);
    if (line.empty() || line[0] == '#') continue;

    IgnoreRule rule;
    rule.text = std::string(line);
    rule.line = lineNumber;
    std::string_view pattern = line;
    if (pattern[0] == '!') {
      rule.negated = true;
      pattern.remove_prefix(1);
    }
    if (!pattern.empty() && pattern.back() == '/') {
      rule.folderOnly = true;
      pattern.remove_suffix(1);
    }
    if (!pattern.empty() && pattern[0] == '/') {
      rule.anchored = true;
      pattern.remove_prefix(1);
    }
    std::string problem;
    if (pattern.empty()) {
      problem = "a pattern with no name";
    } else {
      for (std::string_view name : SplitPath(pattern)) {
        problem = NameProblem(name);
        if (!problem.empty()) break;
        rule.names.emplace_back(name);
      }
    }
    if (!problem.empty()) {
      *error =
          fileName + " line " + std::to_string(lineNumber) + ": " + problem + " in \"" + rule.text + "\"";
      rules->rules_.clear();
      return false;
    }
    if (rule.names.size() > 1) rule.anchored = true;
    rules->rules_.push_back(std::move(rule));
  }
  return true;
}

const IgnoreRule* IgnoreRules::Decide(std::string_view path, bool isFolder) const {
  if (rules_.empty()) return nullptr;
  std::vector<std::string_view> names = SplitPath(path);
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (Matches(*rule, names, isFolder)) return &*rule;
  }
  return nullptr;
}

const IgnoreRule* IgnoreRules::Ignoring(std::string_view path, bool isFolder) const {
  const IgnoreRule* rule = Decide(path, isFolder);
  return rule && !rule->negated ? rule : nullptr;
}

bool IgnoreRules::Covers(std::string_view path, bool isFolder) const {
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    if (Ignoring(path.substr(0, slash), true)) return true;
  }
  return Ignoring(path, isFolder) != nullptr;
}

}  // namespace package
