// The order in which an NTFS folder lists its entries: names compared byte
// by byte with the ASCII letters a-z taken as A-Z; a name that is a prefix of
// another comes first.
#ifndef QUORVEL_PLATFORM_NTFS_ORDER_H_
#define QUORVEL_PLATFORM_NTFS_ORDER_H_

#include <cstddef>

#include "base/ascii.h"

namespace platform {

inline bool NtfsNameLess(const char* a, size_t aLength, const char* b, size_t bLength) {
  size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = base::AsciiUpper(static_cast<unsigned char>(a[i]));
    unsigned char y = base::AsciiUpper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return aLength < bLength;
}

}  // namespace platform

#endif  // QUORVEL_PLATFORM_NTFS_ORDER_H_
