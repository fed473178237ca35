// The program's arguments as UTF-8, and a console that shows UTF-8 text.
// On Windows the C runtime's argv is in the ANSI code page, which cannot
// hold every name a path may have; the arguments come from the wide
// command line instead.
#ifndef QUORVEL_PLATFORM_COMMAND_LINE_H_
#define QUORVEL_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace platform {

// Every argument including the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Lets the console show the UTF-8 messages the program writes (nothing to
// do where the terminal already takes UTF-8), and makes a write to a
// closed pipe fail as a write does rather than end the program.
void PrepareConsoleOutput();

}  // namespace platform

#endif  // QUORVEL_PLATFORM_COMMAND_LINE_H_
