// What the program asks of its own process; one implementation per
// platform (this_process_posix.cc, this_process_win32.cc).
#ifndef QUORVEL_PLATFORM_THIS_PROCESS_H_
#define QUORVEL_PLATFORM_THIS_PROCESS_H_

#include <string>

namespace platform {

// A size limit on files kills a POSIX process that writes past it unless
// the signal is ignored; ignored, the write fails like any other and the
// build can report it. Nothing to do elsewhere.
void IgnoreFileSizeSignal();

// A number that differs between processes running at the same time.
unsigned long CurrentProcessId();

// The folder that holds the running program's file: a full path in UTF-8,
// in long names on Windows, without a trailing separator; empty when the
// system does not say.
std::string ThisProgramFolder();

}  // namespace platform

#endif  // QUORVEL_PLATFORM_THIS_PROCESS_H_
