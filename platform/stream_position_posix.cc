#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_files.h"
#include "platform/stream_position.h"

namespace platform {

bool TellStream(std::FILE* stream, uint64_t* position, std::string* error) {
  // Asked of the descriptor, not the C library, whose cached offset writes
  // by SourceFile::AppendTo pass by.
  off_t at = std::fflush(stream) == 0 ? lseek(fileno(stream), 0, SEEK_CUR) : -1;
  if (at < 0) {
    *error = ErrnoText(errno);
    return false;
  }
  *position = static_cast<uint64_t>(at);
  return true;
}

bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error) {
  if (std::fflush(stream) != 0 || ftruncate(fileno(stream), static_cast<off_t>(length)) != 0 ||
      fseeko(stream, static_cast<off_t>(length), SEEK_SET) != 0) {
    *error = ErrnoText(errno);
    return false;
  }
  return true;
}

}  // namespace platform
