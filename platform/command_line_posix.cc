#include "platform/command_line.h"

namespace platform {

// The arguments are the bytes the shell passed: already what paths are here.
std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareConsoleOutput() {}

}  // namespace platform
