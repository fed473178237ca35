#include "package/ignore_rules.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"
#include "package/display_text.h"

namespace package {

const char kIgnoreFileName[] = ".quorvelignore";

bool IsIgnoreFileName(std::string_view name) { return base::EqualsIgnoringAsciiCase(name, kIgnoreFileName); }

namespace {

// The character at `at`: its code point and its length, a whole UTF-8
// sequence, or one byte where the bytes are not valid UTF-8 (a Linux name
// may be anything).
size_t CharAt(std::string_view text, size_t at, char32_t* code) {
  size_t length = base::DecodeUtf8(text.substr(at), code);
  if (length > 0) return length;
  *code = static_cast<unsigned char>(text[at]);
  return 1;
}

char32_t OtherCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

// The character classes a set may name ("[[:digit:]]"), ASCII only, as the
// C library has them without a locale.
struct CharacterClass {
  const char* name;
  bool (*holds)(char32_t c);
};

bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char32_t c) { return IsUpper(c) || IsLower(c); }
bool IsAlnum(char32_t c) { return IsAlpha(c) || IsDigit(c); }
bool IsGraph(char32_t c) { return c > 0x20 && c < 0x7F; }
bool IsPunct(char32_t c) { return IsGraph(c) && !IsAlnum(c); }

const CharacterClass kCharacterClasses[] = {
    {"alnum", IsAlnum},
    {"alpha", IsAlpha},
    {"blank", [](char32_t c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](char32_t c) { return c < 0x20 || c == 0x7F; }},
    {"digit", IsDigit},
    {"graph", IsGraph},
    {"lower", IsLower},
    {"print", [](char32_t c) { return c >= 0x20 && c < 0x7F; }},
    {"punct", IsPunct},
    {"space", [](char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper", IsUpper},
    {"xdigit", [](char32_t c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }},
};

const CharacterClass* FindClass(std::string_view name) {
  for (const CharacterClass& known : kCharacterClasses) {
    if (name == known.name) return &known;
  }
  return nullptr;
}

// Reads the set that opens at `open` (its '[') as git does: after '!' or
// '^' the first member may be ']'; a member is a character (a backslash
// takes the next as it is), a range "a-z" whose '-' follows a character and
// does not close the set (the start is a member by itself, so "[x-a]" holds
// x), or a class "[:name:]" ("[:" with no ":]" before the next ']' is a
// '[' and what follows). Returns the end, just past the closing ']', or
// npos when the set is not closed or names an unknown class (`problem`
// says which, when asked). With `c`, *holds tells whether the set holds it
// or its other case.
size_t ReadSet(std::string_view pattern, size_t open, const char32_t* c, bool* holds, std::string* problem) {
  size_t at = open + 1;
  bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool found = false;
  auto test = [&](auto holdsChar) {
    if (c && (holdsChar(*c) || holdsChar(OtherCase(*c)))) found = true;
  };
  // The character before a '-', for a range; none after a range or class.
  bool hasPrevious = false;
  char32_t previous = 0;
  bool first = true;
  while (at < pattern.size() && (first || pattern[at] != ']')) {
    first = false;
    char32_t member;
    if (pattern[at] == '\\') {
      if (++at == pattern.size()) break;
      at += CharAt(pattern, at, &member);
    } else if (pattern[at] == '-' && hasPrevious && at + 1 < pattern.size() && pattern[at + 1] != ']') {
      ++at;
      if (pattern[at] == '\\' && ++at == pattern.size()) break;
      char32_t last;
      at += CharAt(pattern, at, &last);
      const char32_t low = previous;
      test([&](char32_t x) { return x >= low && x <= last; });
      hasPrevious = false;
      continue;
    } else if (pattern[at] == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
      size_t close = pattern.find(']', at + 2);
      if (close == std::string_view::npos) break;
      if (close > at + 2 && pattern[close - 1] == ':') {
        std::string_view name = pattern.substr(at + 2, close - at - 3);
        const CharacterClass* known = FindClass(name);
        if (!known) {
          if (problem) *problem = "an unknown character class \"[:" + DisplayFileLine(name) + ":]\"";
          return std::string_view::npos;
        }
        test(known->holds);
        hasPrevious = false;
        at = close + 1;
        continue;
      }
      member = '[';
      ++at;
    } else {
      at += CharAt(pattern, at, &member);
    }
    test([&](char32_t x) { return x == member; });
    hasPrevious = true;
    previous = member;
  }
  if (at >= pattern.size()) {
    if (problem) *problem = "a '[' that is not closed";
    return std::string_view::npos;
  }
  if (holds) *holds = found != negated;
  return at + 1;
}

// Why one name of a pattern is malformed, or "" when it is not.
std::string NameProblem(std::string_view name) {
  if (name.empty()) return "an empty name between two slashes";
  if (name == "." || name == "..") return "\"" + std::string(name) + "\" as a name, which matches nothing";
  for (size_t at = 0; at < name.size(); ++at) {
    if (name[at] == '\\') {
      if (++at == name.size()) return "a backslash with nothing after it";
    } else if (name[at] == '[') {
      std::string problem;
      size_t end = ReadSet(name, at, nullptr, nullptr, &problem);
      if (end == std::string_view::npos) return problem;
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

// The names of a pattern between its slashes: "\\/" is a slash too, and a
// name of stars alone ("***") is "**".
std::vector<std::string> SplitPattern(std::string_view pattern) {
  std::vector<std::string> names(1);
  for (size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (c == '/' || (c == '\\' && at + 1 < pattern.size() && pattern[at + 1] == '/')) {
      if (c == '\\') ++at;
      names.emplace_back();
      continue;
    }
    names.back() += c;
    if (c == '\\' && at + 1 < pattern.size()) names.back() += pattern[++at];
  }
  for (std::string& name : names) {
    if (name.size() > 2 && name.find_first_not_of('*') == std::string::npos) name = "**";
  }
  return names;
}

// The pattern's names against the path's names; "**" takes any number of
// path names (at least one when it ends the pattern, so that "a/**" is what
// lies inside a, not a itself). As '*' within a name, only the last "**"
// seen ever takes more: each name between two of them matches exactly one
// path name, so the earliest place for what follows is always the best,
// and the work stays within pattern names times path names.
bool MatchNames(const std::vector<std::string>& pattern, const std::vector<std::string_view>& path) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  for (;;) {
    if (p < pattern.size() && pattern[p] == "**") {
      if (p + 1 == pattern.size()) {
        if (n < path.size()) return true;
      } else {
        starP = ++p;
        starN = n;
        continue;
      }
    } else if (p < pattern.size() && n < path.size() && MatchIgnoreName(pattern[p], path[n])) {
      ++p;
      ++n;
      continue;
    } else if (p == pattern.size() && n == path.size()) {
      return true;
    }
    if (starP == std::string_view::npos || starN == path.size()) return false;
    n = ++starN;
    p = starP;
  }
}

bool Matches(const IgnoreRule& rule, const std::vector<std::string_view>& path, bool isFolder) {
  if (rule.folderOnly && !isFolder) return false;
  if (!rule.anchored) return MatchIgnoreName(rule.names[0], path.back());
  return MatchNames(rule.names, path);
}

// The length of the line `text` starts with, without its end: a line feed,
// a carriage return (old Mac files) or both.
size_t LineLength(std::string_view text) { return std::min(text.find_first_of("\r\n"), text.size()); }

// The length of that line with its end.
size_t LineAndEndLength(std::string_view text) {
  size_t length = LineLength(text);
  if (length < text.size()) length += text.substr(length, 2) == "\r\n" ? 2 : 1;
  return length;
}

// The number of the line that holds `text[at]`, 1 for the first.
size_t LineAt(std::string_view text, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// The ignore file's bytes as the text its lines are read from: UTF-16 with
// a byte order mark (either order) becomes UTF-8, a UTF-8 byte order mark
// goes, and bytes without a mark are taken as they are (a Linux name may
// be any bytes). "" with `text` set, or why the bytes are no text, with
// *line where one line is at fault: a NUL byte (what UTF-16 without its
// mark is full of), or bytes that are not what their mark says.
std::string DecodeText(std::string_view bytes, std::string* decoded, std::string_view* text, size_t* line) {
  static const char kNul[] = "a NUL byte: save the file as UTF-8, or as UTF-16 with a byte order mark";
  const bool little = bytes.substr(0, 2) == "\xFF\xFE";
  if (little || bytes.substr(0, 2) == "\xFE\xFF") {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return "UTF-16, by its byte order mark, with an odd number of bytes";
    std::u16string units;
    for (size_t at = 0; at < bytes.size(); at += 2) {
      const unsigned char first = static_cast<unsigned char>(bytes[at]);
      const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
      units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    for (std::u16string_view rest = units; !rest.empty();) {
      size_t length;
      const char32_t code = base::Utf16CodePoint(rest, &length);
      rest.remove_prefix(length);
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
        *line = LineAt(*decoded, decoded->size());
        return code == 0 ? kNul : "half of a UTF-16 surrogate pair, which is no character";
      }
      base::AppendUtf8(code, decoded);
    }
    *text = *decoded;
    return "";
  }
  const bool utf8 = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (utf8) bytes.remove_prefix(3);
  *text = bytes;
  size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) {
    *line = LineAt(bytes, nul);
    return kNul;
  }
  for (size_t at = 0; utf8 && at < bytes.size();) {
    const size_t length = base::Utf8SequenceLength(bytes.substr(at));
    if (length == 0) {
      *line = LineAt(bytes, at);
      return "bytes that are not UTF-8, which its byte order mark says it is";
    }
    at += length;
  }
  return "";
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
      char32_t code;
      size_t length = CharAt(name, n, &code);
      if (c == '?') {
        ++p;
        n += length;
        continue;
      }
      if (c == '[') {
        bool holds = false;
        size_t end = ReadSet(pattern, p, &code, &holds, nullptr);
        if (holds) {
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
    char32_t skipped;
    starN += CharAt(name, starN, &skipped);
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IgnoreRules::Parse(std::string_view bytes, const std::string& fileName, IgnoreRules* rules,
                        std::string* error) {
  rules->rules_.clear();
  std::string decoded;
  std::string_view text;
  size_t problemLine = 0;
  std::string problem = DecodeText(bytes, &decoded, &text, &problemLine);
  if (!problem.empty()) {
    *error =
        fileName + (problemLine ? " line " + std::to_string(problemLine) : std::string()) + ": " + problem;
    return false;
  }
  size_t lineNumber = 0;
  while (!text.empty()) {
    std::string_view line = text.substr(0, LineLength(text));
    text.remove_prefix(LineAndEndLength(text));
    ++lineNumber;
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
      for (std::string& name : SplitPattern(pattern)) {
        problem = NameProblem(name);
        if (!problem.empty()) break;
        rule.names.push_back(std::move(name));
      }
    }
    if (!problem.empty()) {
      *error = fileName + " line " + std::to_string(lineNumber) + ": " + problem + " in \"" +
               DisplayFileLine(rule.text) + "\"";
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
