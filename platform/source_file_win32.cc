// Win32 source files, through the wide-character API only. Wine 8 opens a
// file named "nul.txt" or "AUX" as the device (seen on our machines), hence
// the file-type check on every handle a file is read from.
#include "platform/source_file_win32.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/source_file.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"

namespace platform {

bool SourceFile::Impl::Open(const std::wstring& path, std::string* error) {
  const std::wstring longPath = ExtendedLengthPath(path);
  HANDLE opened = CreateFileW(longPath.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  DWORD code = GetLastError();
  handle.Reset(opened);
  if (!handle.valid()) {
    DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "cannot open: it is a folder, not a file";
    } else {
      *error = "cannot open: " + SystemErrorText(code);
    }
    return false;
  }
  // A device or pipe (wine opens "nul.txt" as the null device) is no file
  // to pack, whatever the name promised.
  DWORD type = GetFileType(handle.get());
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK) {
    *error = "cannot open: it is not a regular file (a device or a pipe)";
  } else if (!GetFileInformationByHandle(handle.get(), &info)) {
    *error = "cannot open: " + SystemErrorText(GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "cannot open: it is a folder, not a file";
  } else {
    size = Join64(info.nFileSizeHigh, info.nFileSizeLow);
    identity = IdentityOf(info);
    lastWrite = info.ftLastWriteTime;
    return true;
  }
  handle.Reset();
  return false;
}

bool SourceFile::Impl::Read(char* buffer, uint64_t want, uint64_t* got, std::string* error) {
  *got = 0;
  while (*got < want) {
    DWORD ask = static_cast<DWORD>(std::min<uint64_t>(want - *got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(handle.get(), buffer + *got, ask, &read, nullptr)) {
      *error = "cannot read: " + SystemErrorText(GetLastError());
      return false;
    }
    if (read == 0) break;
    *got += read;
  }
  return true;
}

bool SourceFile::Impl::Rewind(std::string* error) {
  LARGE_INTEGER zero{};
  if (SetFilePointerEx(handle.get(), zero, nullptr, FILE_BEGIN)) return true;
  *error = "cannot read: " + SystemErrorText(GetLastError());
  return false;
}

SourceFile::SourceFile() : impl_(std::make_unique<Impl>()) {}
SourceFile::~SourceFile() = default;

bool SourceFile::Open(const std::string& path, std::string* error) {
  Close();
  std::wstring wide;
  return ToWide(path, &wide, error) && impl_->Open(wide, error);
}

void SourceFile::Close() {
  impl_->handle.Reset();
  impl_->size = 0;
  impl_->identity = FileIdentity();
}

uint64_t SourceFile::size() const { return impl_->size; }
const FileIdentity& SourceFile::identity() const { return impl_->identity; }

bool SourceFile::ReadAt(uint64_t offset, char* buffer, size_t count, std::string* error) {
  if (!impl_->handle.valid()) {
    *error = "cannot read: the file is not open";
    return false;
  }
  // Each read names its offset, so no earlier read or copy through this
  // handle matters.
  size_t got = 0;
  while (got < count) {
    const uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
    if (!ReadFile(impl_->handle.get(), buffer + got, ask, &read, &where)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      *error = "cannot read: " + SystemErrorText(code);
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  if (got < count) {
    *error = "gave " + std::to_string(offset + got) + " of " + std::to_string(impl_->size) + " bytes";
    return false;
  }
  return true;
}

AppendFailure SourceFile::AppendTo(std::FILE* stream, std::string* error) {
  if (!impl_->handle.valid()) {
    *error = "cannot read: the file is not open";
    return AppendFailure::kSource;
  }
  if (!impl_->Rewind(error)) return AppendFailure::kSource;
  // The bytes go to the stream's file through its handle; the stream is
  // flushed first and told its new offset after.
  __int64 start = std::fflush(stream) == 0 ? _ftelli64(stream) : -1;
  HANDLE target = start < 0 ? INVALID_HANDLE_VALUE : StreamHandle(stream);
  if (target == INVALID_HANDLE_VALUE) {
    *error = std::strerror(errno);
    return AppendFailure::kTarget;
  }
  constexpr uint64_t kChunk = 1 << 20;
  impl_->chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, std::max<uint64_t>(impl_->size, 1))));
  AppendFailure failure = AppendFailure::kNone;
  uint64_t done = 0;
  while (done < impl_->size) {
    uint64_t want = std::min<uint64_t>(impl_->chunk.size(), impl_->size - done);
    uint64_t got = 0;
    if (!impl_->Read(impl_->chunk.data(), want, &got, error)) {
      failure = AppendFailure::kSource;
      break;
    }
    DWORD written = 0;
    if (got > 0 && (!WriteFile(target, impl_->chunk.data(), static_cast<DWORD>(got), &written, nullptr) ||
                    written != got)) {
      *error = SystemErrorText(GetLastError());
      failure = AppendFailure::kTarget;
      break;
    }
    done += got;
    if (got < want) {
      *error = "gave " + std::to_string(done) + " of " + std::to_string(impl_->size) + " bytes";
      failure = AppendFailure::kSource;
      break;
    }
  }
  if (_fseeki64(stream, start + static_cast<__int64>(done), SEEK_SET) != 0 &&
      failure == AppendFailure::kNone) {
    *error = std::strerror(errno);
    failure = AppendFailure::kTarget;
  }
  return failure;
}

bool SourceFile::Unchanged() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!impl_->handle.valid() || !GetFileInformationByHandle(impl_->handle.get(), &info)) return false;
  return Join64(info.nFileSizeHigh, info.nFileSizeLow) == impl_->size &&
         CompareFileTime(&info.ftLastWriteTime, &impl_->lastWrite) == 0;
}

namespace {

constexpr unsigned kFineGranularityMs = 50;
constexpr unsigned kWholeSecondGranularityMs = 2000;
constexpr int64_t kFileTimeUnitsPerMs = 10000;

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(Join64(time.dwHighDateTime, time.dwLowDateTime));
}

}  // namespace

unsigned SourceFile::TimestampGranularityMs() const {
  // A time with no fraction of a second comes from a file system that keeps
  // none (FAT keeps even seconds).
  return FileTimeValue(impl_->lastWrite) % (1000 * kFileTimeUnitsPerMs) == 0 ? kWholeSecondGranularityMs
                                                                             : kFineGranularityMs;
}

unsigned SourceFile::MillisecondsUntilSettled() const {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  int64_t ago = FileTimeValue(now) - FileTimeValue(impl_->lastWrite);
  int64_t granularity = TimestampGranularityMs() * kFileTimeUnitsPerMs;
  // A time ahead of the clock is a clock that differs (another machine's,
  // or one set back), not a write going on: the wait is bounded by one
  // granularity (see source_file_posix.cc).
  if (ago >= granularity || ago < 0) return 0;
  return static_cast<unsigned>((granularity - ago) / kFileTimeUnitsPerMs + 1);
}

}  // namespace platform
