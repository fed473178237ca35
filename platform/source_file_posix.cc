// POSIX source files: read from one descriptor; file data copied into a
// package by copy_file_range where the kernel has it.
#include "platform/source_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/posix_files.h"
#include "platform/source_file.h"

namespace platform {

bool SourceFile::Impl::Take(int fd, std::string* error) {
  if (fd < 0) {
    *error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  if (fstat(fd, &opened) != 0) {
    *error = "cannot read its status: " + ErrnoText(errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(opened.st_mode)) {
    *error =
        S_ISDIR(opened.st_mode) ? "a folder, not a file" : "not a regular file (a device, FIFO or socket)";
    close(fd);
    return false;
  }
  this->fd = fd;
  identity = IdentityOf(opened);
  return true;
}

SourceFile::SourceFile() : impl_(new Impl) {}
SourceFile::~SourceFile() { Close(); }

void SourceFile::Close() {
  if (impl_->fd >= 0) close(impl_->fd);
  impl_->fd = -1;
}

namespace {

std::string ShortFileText(uint64_t got, uint64_t size) {
  return "gave " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
}

}  // namespace

bool SourceFile::Open(const std::string& path, std::string* error) {
  Close();
  return impl_->Take(open(path.c_str(), kOpenForReading), error);
}

uint64_t SourceFile::size() const { return static_cast<uint64_t>(impl_->opened.st_size); }

const FileIdentity& SourceFile::identity() const { return impl_->identity; }

bool SourceFile::ReadAt(uint64_t offset, char* buffer, size_t count, std::string* error) {
  // A file that grows meanwhile is caught by Unchanged, which the caller
  // asks next; reading on to its end here would cost a call per file.
  size_t got = 0;
  while (got < count) {
    ssize_t n = pread(impl_->fd, buffer + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read: " + ErrnoText(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < count) {
    *error = ShortFileText(offset + got, size());
    return false;
  }
  return true;
}

bool SourceFile::Unchanged() const {
  struct stat now;
  const struct stat& then = impl_->opened;
  return fstat(impl_->fd, &now) == 0 && now.st_size == then.st_size &&
         now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
}

namespace {

constexpr unsigned kFineGranularityMs = 50;
constexpr unsigned kWholeSecondGranularityMs = 2000;

}  // namespace

unsigned SourceFile::TimestampGranularityMs() const {
  // A time with no fraction comes from a file system that keeps none.
  return impl_->opened.st_mtim.tv_nsec == 0 ? kWholeSecondGranularityMs : kFineGranularityMs;
}

unsigned SourceFile::MillisecondsUntilSettled() const {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec& written = impl_->opened.st_mtim;
  int64_t agoNs = (static_cast<int64_t>(now.tv_sec) - written.tv_sec) * 1000000000 +
                  (static_cast<int64_t>(now.tv_nsec) - written.tv_nsec);
  int64_t granularityNs = static_cast<int64_t>(TimestampGranularityMs()) * 1000000;
  // A time ahead of the clock is a clock that differs (another machine's,
  // or one set back), not a write going on: waiting would not make it any
  // more whole, and a build would wait for every such file. So the wait is
  // bounded by one granularity, and only a time in that last stretch
  // before now waits at all.
  if (agoNs >= granularityNs || agoNs < 0) return 0;
  return static_cast<unsigned>((granularityNs - agoNs) / 1000000 + 1);
}

namespace {

// The way for what the kernel copy could not do. Reading and writing apart
// also tells a failing source from a failing target.
AppendFailure CopyThroughBuffer(int in, int out, uint64_t size, uint64_t* done, std::string* error) {
  constexpr size_t kChunk = 1 << 20;
  std::vector<char> buffer(kChunk);
  while (*done < size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - *done));
    ssize_t got = read(in, buffer.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read: " + ErrnoText(errno);
      return AppendFailure::kSource;
    }
    if (got == 0) {
      *error = ShortFileText(*done, size);
      return AppendFailure::kSource;
    }
    for (ssize_t put = 0; put < got;) {
      ssize_t n = write(out, buffer.data() + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = ErrnoText(errno);
        return AppendFailure::kTarget;
      }
      put += n;
    }
    *done += static_cast<uint64_t>(got);
  }
  return AppendFailure::kNone;
}

// The C library keeps its own idea of the offset, which writes past it
// leave stale: tell it where the file descriptor now stands.
bool ResyncStream(std::FILE* stream, std::string* error) {
  off_t now = lseek(fileno(stream), 0, SEEK_CUR);
  if (now < 0 || fseeko(stream, now, SEEK_SET) != 0) {
    *error = ErrnoText(errno);
    return false;
  }
  return true;
}

}  // namespace

AppendFailure SourceFile::AppendTo(std::FILE* stream, std::string* error) {
  if (std::fflush(stream) != 0) {
    *error = ErrnoText(errno);
    return AppendFailure::kTarget;
  }
  uint64_t size = this->size();
  int in = impl_->fd;
  int out = fileno(stream);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero is an early end of the file; an error may be the kernel's refusal
    // of this pair of files. The buffered copy tells which.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  AppendFailure failure = AppendFailure::kNone;
  if (done < size) failure = CopyThroughBuffer(in, out, size, &done, error);
  if (!ResyncStream(stream, error)) return AppendFailure::kTarget;
  return failure;
}

}  // namespace platform
