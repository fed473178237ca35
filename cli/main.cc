// quorvel-pack: the packager for scripts. A thin layer over the core.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/verb_parser.h"
#include "package/entry_name.h"
#include "platform/command_line.h"

namespace {

const cli::Verb kVerbs[] = {
    {"build", cli::RunBuild, cli::BuildUsage},       {"diff", cli::RunDiff, cli::DiffUsage},
    {"list", cli::RunList, cli::ListUsage},          {"verify", cli::RunVerify, cli::VerifyUsage},
    {"extract", cli::RunExtract, cli::ExtractUsage}, {"watch", cli::RunWatch, cli::WatchUsage},
};

// Every verb's usage line, as each verb declares it.
std::string Usage() {
  std::string usage;
  for (const cli::Verb& verb : kVerbs) {
    std::string line = verb.usage();
    usage += usage.empty() ? line : "       " + line.substr(std::strlen("usage: "));
  }
  return usage + "       quorvel-pack VERB --help | --version\n       quorvel-pack --help | --version\n";
}

}  // namespace

int main(int nativeArgc, char** nativeArgv) {
  platform::PrepareConsoleOutput();
  // The verbs take UTF-8 on every platform.
  std::vector<std::string> arguments = platform::CommandLineArguments(nativeArgc, nativeArgv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  int argc = static_cast<int>(arguments.size());
  char** argv = pointers.data();

  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage().c_str(), stdout);
    return cli::kExitOk;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", cli::kVersionLine);
    return cli::kExitOk;
  }
  if (argc >= 2) {
    for (const cli::Verb& verb : kVerbs) {
      if (std::strcmp(argv[1], verb.name) == 0) return verb.run(argc - 2, argv + 2, stdout, stderr);
    }
    std::fprintf(stderr, "quorvel-pack: unknown verb \"%s\"\n", package::DisplayText(argv[1]).c_str());
  }
  std::fputs(Usage().c_str(), stderr);
  return cli::kExitFailed;
}
