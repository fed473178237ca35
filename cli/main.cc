// quorvel-pack: the packager for scripts. A thin layer over the core.
#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/command_line.h"

int main(int nativeArgc, char** nativeArgv) {
  platform::PrepareConsoleOutput();
  // The verbs take UTF-8 on every platform.
  std::vector<std::string> arguments = platform::CommandLineArguments(nativeArgc, nativeArgv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  return cli::RunQuorvelPack(static_cast<int>(arguments.size()), pointers.data(), stdout, stderr);
}
