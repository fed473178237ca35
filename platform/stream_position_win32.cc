/*
 * Tells a stream's offset and cuts its file with 64-bit calls, so that lengths past 2 GB fit.
 */
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/stream_position.h"

namespace platform {

bool TellStream(std::FILE* stream, uint64_t* position, std::string* error) {
  __int64 at = _ftelli64(stream);
  if (at < 0) {
    *error = std::strerror(errno);
    return false;
  }
  *position = static_cast<uint64_t>(at);
  return true;
}

bool TruncateStream(std::FILE* stream, uint64_t length, std::string* error) {
  __int64 to = static_cast<__int64>(length);
  // Flushed first, so that no buffered bytes land after the cut. _chsize_s returns its error code,
  // while the other calls leave theirs in errno.
  errno_t failed = std::fflush(stream) != 0 ? errno : _chsize_s(_fileno(stream), to);
  if (failed == 0 && _fseeki64(stream, to, SEEK_SET) != 0) failed = errno;
  if (failed != 0) {
    *error = std::strerror(failed);
    return false;
  }
  return true;
}

}  // namespace platform
