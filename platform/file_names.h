// Whether two names lead to one entry of a folder, as the platform's file
// systems compare them: byte for byte on Linux, without regard to letter
// case on Windows. One implementation per platform.
#ifndef QUORVEL_PLATFORM_FILE_NAMES_H_
#define QUORVEL_PLATFORM_FILE_NAMES_H_

#include <string_view>

namespace platform {

// `a` and `b` are UTF-8 names of one component.
bool SameFileName(std::string_view a, std::string_view b);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_NAMES_H_
