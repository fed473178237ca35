// Whether two names lead to one entry of a folder, as the platform's file
// systems compare them: byte for byte on Linux, without regard to letter
// case on Windows. One implementation per platform.
#ifndef QUORVEL_PLATFORM_FILE_NAMES_H_
#define QUORVEL_PLATFORM_FILE_NAMES_H_

#include <string>
#include <string_view>

namespace platform {

// `a` and `b` are UTF-8 names of one component.
bool SameFileName(std::string_view a, std::string_view b);

// `path` (UTF-8) with its "." and ".." components resolved as the platform
// resolves a path it opens, and so made absolute: GetFullPathNameW on
// Windows, by the text alone against the working directory elsewhere (a
// link is not followed first). False with `error` when it cannot be done.
bool ResolveDotComponents(const std::string& path, std::string* resolved, std::string* error);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_NAMES_H_
