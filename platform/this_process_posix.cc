/*
 * Answers for this process through POSIX calls, and takes the program's folder from the target of
 * the link /proc/self/exe, giving an empty string when that cannot be read.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/this_process.h"

namespace platform {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

std::string ThisProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

}  // namespace platform
