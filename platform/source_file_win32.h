// The state of an open SourceFile on Win32, shared with the folder listing,
// which opens its entries by the wide names it listed. Only
// source_file_win32.cc and folder_listing_win32.cc include this.
#ifndef QUORVEL_PLATFORM_SOURCE_FILE_WIN32_H_
#define QUORVEL_PLATFORM_SOURCE_FILE_WIN32_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/source_file.h"
#include "platform/win32_handle.h"

namespace platform {

struct SourceFile::Impl {
  Handle handle;
  uint64_t size = 0;
  FileIdentity identity;
  FILETIME lastWrite{};
  std::vector<char> chunk;

  bool Open(const std::wstring& path, std::string* error);
  // Reads up to `want` bytes; false only on a read error.
  bool Read(char* buffer, uint64_t want, uint64_t* got, std::string* error);
  bool Rewind(std::string* error);
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_SOURCE_FILE_WIN32_H_
