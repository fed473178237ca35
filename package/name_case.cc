#include "package/name_case.h"

#include "base/utf8.h"

namespace package {

namespace {

// The upper-case letter of `c`, or `c` itself: letters pair only within
// their own block.
//
// Decided on purpose: the dotless ı (U+0131) and the dotted İ (U+0130) stay
// themselves. Which of ı, I, i and İ go together depends on the language
// (Turkish pairs ı with I and i with İ), which a file system's compare of
// names does not know; pairing ı with İ, as the run of pairs around them
// would, is wrong in every language. The micro sign µ (U+00B5) stays too:
// Unicode's upper case for it is the Greek Μ, a letter of another block.
// Folding less than Windows does misses a twin, which is then packed under
// two names; folding more refuses a twin that is none. Both are rare here.
char32_t UpperLetter(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à to þ
  if (c == 0xFF) return 0x178;                               // ÿ
  // Latin Extended-A: pairs, the upper-case letter first, with the pairs of
  // Ĺ to Ň and Ź to Ž one place later.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c & 1) ? c - 1 : c;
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
  while (!name.empty()) {
    char32_t code;
    const size_t length = base::DecodeUtf8(name, &code);
    if (length == 0) {
      folded.push_back(name[0]);
      name.remove_prefix(1);
      continue;
    }
    base::AppendUtf8(UpperLetter(code), &folded);
    name.remove_prefix(length);
  }
  return folded;
}

}  // namespace package
