#include <signal.h>
#include <unistd.h>

#include "platform/this_process.h"

namespace platform {

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace platform
