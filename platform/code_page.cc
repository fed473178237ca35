/*
 * Builds the ASCII probe and the refusal message that each platform's Open uses.
 */
#include "platform/code_page.h"

namespace platform {

std::string AsciiCharacters() {
  std::string ascii;
  // As a signed char, c could never pass 0x7F.
  for (int c = 0x01; c <= 0x7F; ++c) ascii += static_cast<char>(c);
  return ascii;
}

std::string NotAsciiRefusal(unsigned number) {
  return "code page " + std::to_string(number) +
         " does not write ASCII as ASCII, which the lines of a package need";
}

}  // namespace platform
