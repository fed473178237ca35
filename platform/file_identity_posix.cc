/*
 * Derives a file's identity from stat or fstat; both results pass through IdentityOf, so a path
 * and an open stream can be compared.
 */
#include <sys/stat.h>

#include <cstdio>

#include "platform/file_identity.h"
#include "platform/posix_files.h"

namespace platform {

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat st;
  // stat follows symbolic links, so a link yields its target's identity.
  if (stat(path.c_str(), &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

bool IdentifyOpenFile(std::FILE* stream, FileIdentity* identity) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return false;
  *identity = IdentityOf(st);
  return true;
}

}  // namespace platform
