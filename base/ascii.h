// Letter case as the package format compares names: only the ASCII letters
// A-Z and a-z are folded, every other byte is compared exactly, and no
// locale is ever consulted. The one home of this rule for every layer: the
// kinds' name tests, the package order, extraction's collisions.
#ifndef QUORVEL_BASE_ASCII_H_
#define QUORVEL_BASE_ASCII_H_

#include <cstddef>
#include <string_view>

namespace base {

inline unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Whole texts equal, with A-Z matching a-z and every other byte exact.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) != AsciiUpper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace base

#endif  // QUORVEL_BASE_ASCII_H_
