#include "package/name_case.h"

#include "base/ascii.h"
#include "base/utf8.h"

namespace package {

namespace {

// The upper-case letter of `c`, or `c` itself.
char32_t UpperLetter(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à to þ
  if (c == 0xFF) return 0x178;                               // ÿ
  // Latin Extended-A: pairs, the upper-case letter first, with the pairs of
  // Ĺ to Ň and Ź to Ž one place later.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;  // α to ϋ
  if (c == 0x3C2) return 0x3A3;                                 // final ς
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а to я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ to џ
  if (c == 0x491) return 0x490;                   // ґ
  return c;
}

}  // namespace

std::string FoldNameCase(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Two-byte sequences hold every letter this folds beyond ASCII.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < name.size() &&
        (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
      char32_t letter =
          (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
      base::AppendUtf8(UpperLetter(letter), &folded);
      i += 2;
    } else {
      folded.push_back(static_cast<char>(base::AsciiUpper(c)));
      ++i;
    }
  }
  return folded;
}

}  // namespace package
