// Letter case as Windows file systems ignore it, for names that must not
// meet as one file there: upper case for ASCII and for the letters of the
// Latin, Greek and Cyrillic blocks that the Windows code pages 1250 to 1258
// hold. Other characters are compared as they are.
#ifndef QUORVEL_PACKAGE_NAME_CASE_H_
#define QUORVEL_PACKAGE_NAME_CASE_H_

#include <string>
#include <string_view>

namespace package {

// `name` (UTF-8) with every letter in upper case; bytes that are not valid
// UTF-8 stay as they are.
std::string FoldNameCase(std::string_view name);

// True when two names (UTF-8) lead to one file where letter case is ignored.
inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return FoldNameCase(a) == FoldNameCase(b);
}

}  // namespace package

#endif  // QUORVEL_PACKAGE_NAME_CASE_H_
