// A buffer that a small file passes through whole when the record sink
// has no batch to read it into. It is allocated on first use, never
// before, and kept until its owner goes.
#ifndef QUORVEL_PACKAGE_STAGING_BUFFER_H_
#define QUORVEL_PACKAGE_STAGING_BUFFER_H_

#include <cstddef>
#include <cstdlib>

namespace package {

class StagingBuffer {
 public:
  explicit StagingBuffer(size_t capacity) : capacity_(capacity) {}
  ~StagingBuffer() { std::free(data_); }
  StagingBuffer(const StagingBuffer&) = delete;
  StagingBuffer& operator=(const StagingBuffer&) = delete;

  // nullptr only when the reservation itself fails.
  char* data() {
    if (!data_) data_ = static_cast<char*>(std::malloc(capacity_));
    return data_;
  }

 private:
  size_t capacity_;
  char* data_ = nullptr;
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_STAGING_BUFFER_H_
