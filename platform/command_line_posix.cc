#include <signal.h>

#include "platform/command_line.h"

namespace platform {

// The arguments are the bytes the shell passed: already what paths are here.
std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

// A closed pipe would end the program with SIGPIPE at its next write, with
// no word and builds half done; ignored, the write fails as any other and
// the program says so.
void PrepareConsoleOutput() { signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
