// Paths as the platform's file functions take them: the separator, the
// length limits and the working directory. One implementation per platform
// (file_paths_posix.cc, file_paths_win32.cc).
//
// Paths and names are UTF-8 text on every platform; the Windows
// implementations convert them for the wide-character API, so a name is
// never changed on the way to a file. Names inside a package are in a
// Windows code page instead (see code_page.h).
#ifndef QUORVEL_PLATFORM_FILE_PATHS_H_
#define QUORVEL_PLATFORM_FILE_PATHS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The separator of paths the packer builds: '\' on Windows, '/' elsewhere.
extern const char kPathSeparator;
// True for every separator the platform takes in a typed path: '\' and '/'
// on Windows, '/' elsewhere.
bool IsPathSeparator(char c);

// Longest path the platform's file functions take, terminator excluded
// (259 on Windows), and the longest folder root that still leaves room for
// a search pattern behind it (256 on Windows); measured by PathLength.
extern const size_t kMaxPathLength;
extern const size_t kMaxRootLength;
// A path's length as the platform counts it against those limits: UTF-16
// units on Windows, bytes elsewhere.
size_t PathLength(std::string_view path);
// Such a length in words for a message: "32758 characters" on Windows,
// "4095 bytes" elsewhere.
std::string PathLengthText(size_t length);

// Why the file system cannot take `name` (UTF-8), one component of a path,
// for its length: "is 600 bytes long, more than the 255 a name may have
// here" (bytes on Linux, UTF-16 units on Windows, both 255); "" when it fits.
std::string NameLengthFault(std::string_view name);

// `path` made absolute against the working directory, as the platform's
// own calls would read it; false when the working directory is unknown.
bool AbsolutePath(const std::string& path, std::string* absolute);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_PATHS_H_
