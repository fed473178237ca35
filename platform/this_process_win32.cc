#include <windows.h>

#include "platform/this_process.h"

namespace platform {

void IgnoreFileSizeSignal() {}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace platform
