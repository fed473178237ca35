// The state of an open SourceFile on POSIX, shared with the folder listing,
// which opens its entries relative to the listed folder. Only
// source_file_posix.cc and folder_listing_posix.cc include this.
#ifndef QUORVEL_PLATFORM_SOURCE_FILE_POSIX_H_
#define QUORVEL_PLATFORM_SOURCE_FILE_POSIX_H_

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_identity.h"
#include "platform/source_file.h"

namespace platform {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct SourceFile::Impl {
  int fd = -1;
  struct stat opened;
  FileIdentity identity;

  // Takes `fd`, just opened with kOpenForReading (negative when that
  // failed), if it is a regular file; otherwise closes it. False with
  // `error` saying why.
  bool Take(int fd, std::string* error);
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_SOURCE_FILE_POSIX_H_
