// Byte-for-byte comparison of two files, over the platform's InputFile.
#ifndef QUORVEL_PLATFORM_FILE_COMPARE_H_
#define QUORVEL_PLATFORM_FILE_COMPARE_H_

#include <string>

namespace platform {

// Sets `same` when the files `first` and `second` (UTF-8 paths) hold the
// same bytes; a `second` that does not exist is not the same. Reads through
// a fixed buffer and stops at the first difference. False, with `error`
// naming the file, when either cannot be read. Both may be open for writing
// elsewhere meanwhile.
bool SameFileContents(const std::string& first, const std::string& second, bool* same, std::string* error);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_COMPARE_H_
