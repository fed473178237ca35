#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/input_file.h"

namespace platform {

struct InputFile::Impl {
  int fd = -1;
  ~Impl() {
    if (fd >= 0) close(fd);
  }
};

InputFile::InputFile() : impl_(std::make_unique<Impl>()) {}
InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path, std::string* error) {
  // O_NONBLOCK: a FIFO named as the package must not hang the verb.
  impl_->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (impl_->fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  int flags = fcntl(impl_->fd, F_GETFL);
  if (flags >= 0) fcntl(impl_->fd, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool InputFile::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  for (;;) {
    ssize_t n = read(impl_->fd, buffer, capacity);
    if (n >= 0) {
      *count = static_cast<size_t>(n);
      return true;
    }
    if (errno == EINTR) continue;
    *error = std::strerror(errno);
    return false;
  }
}

bool InputFile::Rewind(std::string* error) { return SeekTo(0, error); }

bool InputFile::SeekTo(uint64_t offset, std::string* error) {
  if (lseek(impl_->fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) return true;
  *error = std::strerror(errno);
  return false;
}

}  // namespace platform
