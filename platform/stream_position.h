// Where a package being written stands in its file, and cutting it back;
// one implementation per platform (stream_position_posix.cc,
// stream_position_win32.cc).
#ifndef QUORVEL_PLATFORM_STREAM_POSITION_H_
#define QUORVEL_PLATFORM_STREAM_POSITION_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// The offset in its file at which `stream` writes next.
bool TellStream(std::FILE* stream, uint64_t* position, std::string* error);

// Cuts the file that `stream` writes back to `length` bytes and goes on
// writing at its new end.
bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_STREAM_POSITION_H_
