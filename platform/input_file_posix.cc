#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/input_file.h"

namespace platform {

struct InputFile::Impl {
  int fd = -1;
  bool regular = false;
  // A FIFO stays non-blocking: a read finds out whether any program has it
  // open for writing, and waits only when one has.
  bool fifo = false;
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
  struct stat info;
  if (fstat(impl_->fd, &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = "it is a folder";
    return false;
  }
  impl_->fifo = S_ISFIFO(info.st_mode);
  if (!impl_->fifo) {
    int flags = fcntl(impl_->fd, F_GETFL);
    if (flags >= 0) fcntl(impl_->fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  if (S_ISREG(info.st_mode)) {
    impl_->regular = true;
    impl_->size = static_cast<uint64_t>(info.st_size);
  }
  return true;
}

bool InputFile::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  for (;;) {
    ssize_t n = read(impl_->fd, buffer, capacity);
    if (n > 0 || (n == 0 && !(impl_->fifo && impl_->position == 0))) {
      *count = static_cast<size_t>(n);
      impl_->position += *count;
      return true;
    }
    if (n == 0) {
      // The end of a FIFO before its first byte: Linux tells a writer that
      // came and went (an empty package) by a hang-up, and one that never
      // came by none.
      struct pollfd hangUp = {impl_->fd, POLLIN, 0};
      if (poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP)) {
        *count = 0;
        return true;
      }
      *error = "it is a FIFO that no program writes into";
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN && impl_->fifo) {
      // A writer has it open and has written nothing yet: wait for bytes.
      struct pollfd ready = {impl_->fd, POLLIN, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    *error = std::strerror(errno);
    return false;
  }
}

bool InputFile::Rewind(std::string* error) { return SeekTo(0, error); }

bool InputFile::seekable() const { return impl_->regular; }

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
