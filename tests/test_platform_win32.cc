#include <windows.h>

#include "tests/test_platform.h"

namespace testing_support {

namespace {

// An open handle that shares nothing keeps every other open from succeeding.
class ExclusiveHandle : public UnreadableFile {
 public:
  explicit ExclusiveHandle(HANDLE handle) : handle_(handle) {}
  ~ExclusiveHandle() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<UnreadableFile> MakeUnreadable(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<ExclusiveHandle>(handle);
}

std::unique_ptr<WriteLimit> LimitFileWrites(uint64_t) { return nullptr; }

bool MarkHiddenAndSystem(const std::string& path) {
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) != 0;
}

bool MakeSymbolicLink(const std::string&, const std::string&) { return false; }

}  // namespace testing_support
