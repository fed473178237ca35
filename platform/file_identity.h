// What a file is, independently of the name it was reached by; one
// implementation per platform (file_identity_posix.cc, file_identity_win32.cc).
#ifndef QUORVEL_PLATFORM_FILE_IDENTITY_H_
#define QUORVEL_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Identifies a file independently of the name it was reached by.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

bool IdentifyFile(const std::string& path, FileIdentity* identity);
bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_IDENTITY_H_
