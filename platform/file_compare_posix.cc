/*
 * Compares two files through POSIX descriptors. SameFileContents opens both, settles what it can
 * from fstat, then has ReadBlock fill one buffer per file in step until a block differs or comes
 * back short. The return value tells whether an answer was reached; the answer goes to `same`,
 * which stays false until the last block has matched.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_compare.h"

namespace platform {

namespace {

constexpr size_t kCompareBlock = 256 * 1024;

// Closes its descriptor on whichever return is taken; copying is deleted because two owners would
// close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string Failure(const std::string& path, int code) { return path + ": " + std::strerror(code); }

// Reads exactly `size` bytes unless the file ends first; false on a read error.
bool ReadBlock(int fd, char* buffer, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    ssize_t n = read(fd, buffer + *got, size - *got);
    // A signal can interrupt read before a byte arrives; that is no error, so the call is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SameFileContents(const std::string& first, const std::string& second, bool* same, std::string* error) {
  *same = false;
  Descriptor a(open(first.c_str(), O_RDONLY | O_CLOEXEC));
  if (a.get() < 0) {
    *error = Failure(first, errno);
    return false;
  }
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before S_ISREG below
  // can turn it down.
  Descriptor b(open(second.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (b.get() < 0) {
    if (errno == ENOENT) return true;
    *error = Failure(second, errno);
    return false;
  }
  struct stat sa, sb;
  if (fstat(a.get(), &sa) != 0) {
    *error = Failure(first, errno);
    return false;
  }
  if (fstat(b.get(), &sb) != 0) {
    *error = Failure(second, errno);
    return false;
  }
  if (!S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return true;
  std::unique_ptr<char[]> blockA(new char[kCompareBlock]), blockB(new char[kCompareBlock]);
  for (;;) {
    size_t gotA = 0, gotB = 0;
    if (!ReadBlock(a.get(), blockA.get(), kCompareBlock, &gotA)) {
      *error = Failure(first, errno);
      return false;
    }
    if (!ReadBlock(b.get(), blockB.get(), kCompareBlock, &gotB)) {
      *error = Failure(second, errno);
      return false;
    }
    if (gotA != gotB || std::memcmp(blockA.get(), blockB.get(), gotA) != 0) return true;
    // Equal short blocks mean both files ended together: 600 KiB comes as 262144, 262144 and 90112
    // bytes.
    if (gotA < kCompareBlock) break;
  }
  *same = true;
  return true;
}

}  // namespace platform
