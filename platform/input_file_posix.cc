#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/input_file.h"

namespace platform {

struct InputFile::Impl {
  int fd = -1;
  bool regular = false;
  uint64_t position = 0, size = 0;  // as last seen; the file may grow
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
  struct stat info;
  if (fstat(impl_->fd, &info) == 0 && S_ISREG(info.st_mode)) {
    impl_->regular = true;
    impl_->size = static_cast<uint64_t>(info.st_size);
  }
  return true;
}

bool InputFile::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  for (;;) {
    ssize_t n = read(impl_->fd, buffer, capacity);
    if (n >= 0) {
      *count = static_cast<size_t>(n);
      impl_->position += *count;
      return true;
    }
    if (errno == EINTR) continue;
    *error = std::strerror(errno);
    return false;
  }
}

bool InputFile::Rewind(std::string* error) { return SeekTo(0, error); }

bool InputFile::SeekTo(uint64_t offset, std::string* error) {
  if (lseek(impl_->fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) {
    impl_->position = offset;
    return true;
  }
  *error = std::strerror(errno);
  return false;
}

bool InputFile::Skip(uint64_t count, uint64_t* skipped, std::string* error) {
  *skipped = 0;
  if (!impl_->regular) return true;
  // The size is looked up again only when the skip would pass it.
  struct stat info;
  if (impl_->position + count > impl_->size && fstat(impl_->fd, &info) == 0) {
    impl_->size = static_cast<uint64_t>(info.st_size);
  }
  uint64_t left = impl_->size > impl_->position ? impl_->size - impl_->position : 0;
  uint64_t step = count < left ? count : left;
  if (step == 0) return true;
  if (lseek(impl_->fd, static_cast<off_t>(step), SEEK_CUR) < 0) {
    *error = std::strerror(errno);
    return false;
  }
  impl_->position += step;
  *skipped = step;
  return true;
}

}  // namespace platform
