#include <windows.h>

#include "platform/input_file.h"
#include "platform/wide_text.h"

namespace platform {

struct InputFile::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

InputFile::InputFile() : impl_(std::make_unique<Impl>()) {}
InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path, std::string* error) {
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) {
    *error = "the path is not valid UTF-8";
    return false;
  }
  impl_->handle = CreateFileW(ExtendedLengthPath(wide).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    *error = Win32ErrorText("CreateFileW", GetLastError());
    return false;
  }
  return true;
}

bool InputFile::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  DWORD chunk = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(impl_->handle, buffer, chunk, &got, nullptr)) {
    *error = Win32ErrorText("ReadFile", GetLastError());
    return false;
  }
  *count = got;
  return true;
}

bool InputFile::Rewind(std::string* error) { return SeekTo(0, error); }

bool InputFile::SeekTo(uint64_t offset, std::string* error) {
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(offset);
  if (SetFilePointerEx(impl_->handle, start, nullptr, FILE_BEGIN)) return true;
  *error = Win32ErrorText("SetFilePointerEx", GetLastError());
  return false;
}

}  // namespace platform
