// Small rules the POSIX file implementations share. Only they include this.
#ifndef QUORVEL_PLATFORM_POSIX_FILES_H_
#define QUORVEL_PLATFORM_POSIX_FILES_H_

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file_identity.h"

namespace platform {

inline std::string ErrnoText(int code) { return std::strerror(code); }

inline FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace platform

#endif  // QUORVEL_PLATFORM_POSIX_FILES_H_
