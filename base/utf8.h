// UTF-8, the program's own text, and the UTF-16 units of the Win32 wide
// API: the sequence rules once, for every layer. Valid UTF-8 here is what
// the standard allows: the shortest form, no surrogate, nothing past
// U+10FFFF.
#ifndef QUORVEL_BASE_UTF8_H_
#define QUORVEL_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Length of the valid UTF-8 sequence `text` starts with, with its code
// point in *code; 0 (and *code untouched) for an empty text, a sequence cut
// short and every form the standard does not allow.
inline size_t DecodeUtf8(std::string_view text, char32_t* code) {
  if (text.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  size_t length;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  char32_t decoded = c & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    decoded = (decoded << 6) | (next & 0x3F);
  }
  if (decoded < min || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF)) return 0;
  *code = decoded;
  return length;
}

// Length of the valid UTF-8 sequence `text` starts with, or 0 (also for an
// empty text and a sequence cut short).
inline size_t Utf8SequenceLength(std::string_view text) {
  char32_t code;
  return DecodeUtf8(text, &code);
}

// Length of the character `text` (not empty) starts with: its valid UTF-8
// sequence, or the one byte that begins none, which a terminal or a
// conversion takes for one character of its own.
inline size_t Utf8CharacterLength(std::string_view text) {
  const size_t length = Utf8SequenceLength(text);
  return length == 0 ? 1 : length;
}

inline bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// Appends `code` in UTF-8. A lone surrogate gets its three bytes too, which
// are no valid UTF-8: a text that holds one is refused where it must
// convert rather than changed where it is read.
inline void AppendUtf8(char32_t code, std::string* text) {
  if (code < 0x80) {
    text->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (code >> 6)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (code >> 12)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (code >> 18)));
    text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The code point UTF-16 `units` (wchar_t on Windows) start with, a
// surrogate pair whole: the text is never cut between its two halves. A
// lone surrogate stands for itself. *length is 1 or 2; `units` is not empty.
template <typename Unit>
char32_t Utf16CodePoint(std::basic_string_view<Unit> units, size_t* length) {
  const char32_t unit = static_cast<char32_t>(units[0]);
  if (unit >= 0xD800 && unit < 0xDC00 && units.size() > 1) {
    const char32_t low = static_cast<char32_t>(units[1]);
    if (low >= 0xDC00 && low < 0xE000) {
      *length = 2;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  *length = 1;
  return unit;
}

}  // namespace base

#endif  // QUORVEL_BASE_UTF8_H_
