// Buffers that the kernel copies file data into. A buffer begins on a
// cache line: some processors copy into one that does not at half the
// speed (measured: reads of 128 KiB into a buffer 16 bytes past a cache
// line, where the allocator puts a block it maps by itself).
#ifndef QUORVEL_PACKAGE_STAGING_BUFFER_H_
#define QUORVEL_PACKAGE_STAGING_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace package {

constexpr size_t kCacheLineSize = 64;

// The first cache line boundary at or after `storage`, which must hold
// kCacheLineSize - 1 bytes more than the buffer needs.
inline char* CacheLineAligned(char* storage) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(storage);
  return storage + ((kCacheLineSize - at % kCacheLineSize) % kCacheLineSize);
}

// A buffer that a file passes through whole or in pieces. It is allocated
// on first use, never before, and kept until its owner goes.
class StagingBuffer {
 public:
  explicit StagingBuffer(size_t capacity) : capacity_(capacity) {}
  ~StagingBuffer() { std::free(storage_); }
  StagingBuffer(const StagingBuffer&) = delete;
  StagingBuffer& operator=(const StagingBuffer&) = delete;

  // nullptr only when the reservation itself fails.
  char* data() {
    if (!storage_) {
      storage_ = static_cast<char*>(std::malloc(capacity_ + kCacheLineSize - 1));
      if (storage_) data_ = CacheLineAligned(storage_);
    }
    return data_;
  }

 private:
  size_t capacity_;
  char* storage_ = nullptr;
  char* data_ = nullptr;
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_STAGING_BUFFER_H_
