// A Win32 handle closed when it goes out of scope. Only the Windows
// implementation files include this.
#ifndef QUORVEL_PLATFORM_WIN32_HANDLE_H_
#define QUORVEL_PLATFORM_WIN32_HANDLE_H_

#include <windows.h>

namespace platform {

// `Close` is CloseHandle, or FindClose for a search handle.
template <BOOL(WINAPI* Close)(HANDLE)>
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  HANDLE get() const { return handle_; }
  // The native API leaves a null handle where the Win32 API has
  // INVALID_HANDLE_VALUE; neither is open.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) Close(handle_);
    handle_ = handle;
  }
  // Where a function that opens a handle writes it; what was held goes first.
  HANDLE* out() {
    Reset();
    return &handle_;
  }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

using Handle = ScopedHandle<CloseHandle>;
using FindHandle = ScopedHandle<FindClose>;

}  // namespace platform

#endif  // QUORVEL_PLATFORM_WIN32_HANDLE_H_
