/*
 * Reads one file through a Win32 handle and counts along where it stands. Open must succeed first,
 * since the other calls use the handle unchecked. Read, SeekTo and Skip advance the system's file
 * pointer and the tracked position together, so Skip can work out from position and size how far
 * it may go.
 */
#include <windows.h>

#include "platform/input_file.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"

namespace platform {

struct InputFile::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool regular = false;
  uint64_t position = 0, size = 0;  // as last seen; the file may grow

  // On failure the last known size stays, and Skip goes by it.
  bool LookUpSize() {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(handle, &value)) return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
  }
  ~Impl() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

InputFile::InputFile() : impl_(std::make_unique<Impl>()) {}
InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path, std::string* error) {
  std::wstring wide;
  if (!ToWide(path, &wide, error)) return false;
  impl_->handle = CreateFileW(ExtendedLengthPath(wide).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    // Taken before GetFileAttributesW, which may overwrite the last error.
    const DWORD code = GetLastError();
    // A folder cannot be opened as a file; the system says only "access
    // is denied".
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(wide).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    *error = folder ? "it is a folder" : SystemErrorText(code);
    return false;
  }
  // A pipe, or a file whose size cannot be had, still opens but counts as not seekable.
  impl_->regular = GetFileType(impl_->handle) == FILE_TYPE_DISK && impl_->LookUpSize();
  return true;
}

bool InputFile::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  // ReadFile takes a 32-bit count, so a 5 GiB capacity is cut to 1 GiB; a short count is not the
  // end.
  DWORD chunk = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!ReadFile(impl_->handle, buffer, chunk, &got, nullptr)) {
    *error = SystemErrorText(GetLastError());
    return false;
  }
  *count = got;
  impl_->position += got;
  return true;
}

bool InputFile::Rewind(std::string* error) { return SeekTo(0, error); }

bool InputFile::seekable() const { return impl_->regular; }

bool InputFile::SeekTo(uint64_t offset, std::string* error) {
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(offset);
  // The system accepts an offset past the end, so position may exceed size.
  if (SetFilePointerEx(impl_->handle, start, nullptr, FILE_BEGIN)) {
    impl_->position = offset;
    return true;
  }
  *error = SystemErrorText(GetLastError());
  return false;
}

bool InputFile::Skip(uint64_t count, uint64_t* skipped, std::string* error) {
  *skipped = 0;
  if (!impl_->regular) return true;
  // The size is looked up again only when the skip would pass it.
  if (impl_->position + count > impl_->size) impl_->LookUpSize();
  // Unsigned subtraction would wrap if position lay past size, hence the test. At position 90 of
  // 100, a count of 25 gives a step of 10.
  uint64_t left = impl_->size > impl_->position ? impl_->size - impl_->position : 0;
  uint64_t step = count < left ? count : left;
  if (step == 0) return true;
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(step);
  if (!SetFilePointerEx(impl_->handle, distance, nullptr, FILE_CURRENT)) {
    *error = SystemErrorText(GetLastError());
    return false;
  }
  impl_->position += step;
  *skipped = step;
  return true;
}

}  // namespace platform
