/*
 * Decides through Win32 handles whether two files hold equal bytes. OpenForReading converts a
 * UTF-8 path and opens it, FileHandle closes the result at scope exit, and SameFileContents
 * compares sizes before it reads both files in step through ReadBlock. A true return means the
 * question was answered, with the answer in `same`.
 */
#include <windows.h>

#include <cstring>
#include <memory>

#include "platform/file_compare.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

constexpr DWORD kCompareBlock = 256 * 1024;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so the destructor and valid()
// test for that value. A copy would close the handle a second time.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Shared in every way: the temporary package is held for writing and
// deletion by the build, the package in place perhaps by a game.
HANDLE OpenForReading(const std::string& path, std::string* error) {
  std::wstring wide;
  if (!Utf8ToWide(path, &wide)) {
    *error = path + ": not valid UTF-8";
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = path + ": " + Win32ErrorText("CreateFileW", GetLastError());
  return handle;
}

// Repeats ReadFile until `size` bytes are in or a successful read brings none, which is the end of
// the file. The caller relies on a count below `size` meaning just that.
bool ReadBlock(HANDLE handle, char* buffer, DWORD size, DWORD* got) {
  *got = 0;
  while (*got < size) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer + *got, size - *got, &n, nullptr)) return false;
    if (n == 0) break;
    *got += n;
  }
  return true;
}

}  // namespace

bool SameFileContents(const std::string& first, const std::string& second, bool* same, std::string* error) {
  *same = false;
  FileHandle a(OpenForReading(first, error));
  if (!a.valid()) return false;
  FileHandle b(OpenForReading(second, error));
  if (!b.valid()) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      // OpenForReading has already written its message, but a missing second file is an answer and
      // not a failure.
      error->clear();
      return true;
    }
    return false;
  }
  LARGE_INTEGER sizeA, sizeB;
  if (!GetFileSizeEx(a.get(), &sizeA)) {
    *error = first + ": " + Win32ErrorText("GetFileSizeEx", GetLastError());
    return false;
  }
  if (!GetFileSizeEx(b.get(), &sizeB)) {
    *error = second + ": " + Win32ErrorText("GetFileSizeEx", GetLastError());
    return false;
  }
  // Only a shortcut: others may write to the files meanwhile, so the loop still compares the
  // counts it really read.
  if (sizeA.QuadPart != sizeB.QuadPart) return true;
  std::unique_ptr<char[]> blockA(new char[kCompareBlock]), blockB(new char[kCompareBlock]);
  for (;;) {
    DWORD gotA = 0, gotB = 0;
    if (!ReadBlock(a.get(), blockA.get(), kCompareBlock, &gotA)) {
      *error = first + ": " + Win32ErrorText("ReadFile", GetLastError());
      return false;
    }
    if (!ReadBlock(b.get(), blockB.get(), kCompareBlock, &gotB)) {
      *error = second + ": " + Win32ErrorText("ReadFile", GetLastError());
      return false;
    }
    if (gotA != gotB || std::memcmp(blockA.get(), blockB.get(), gotA) != 0) return true;
    // A file of exactly 262144 bytes needs a second round, where both counts are 0 and memcmp over
    // 0 bytes finds no difference.
    if (gotA < kCompareBlock) break;
  }
  *same = true;
  return true;
}

}  // namespace platform
