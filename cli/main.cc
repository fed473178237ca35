// quorvel-pack: the packager for scripts. A thin layer over the core.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/command_line.h"
#include "quorvel_version.h"

namespace {

const char kUsage[] =
    "usage: quorvel-pack build SOURCE_PATH\n"
    "       quorvel-pack list [--code-page N] PACKAGE\n"
    "       quorvel-pack verify [--code-page N] PACKAGE\n"
    "       quorvel-pack extract [--force] [--code-page N] PACKAGE [DIR]\n"
    "       quorvel-pack watch [--code-page N] [-o DIR] SOURCE_PATH\n"
    "       quorvel-pack VERB --help | --version\n"
    "       quorvel-pack --help | --version\n";

struct Verb {
  const char* name;
  int (*run)(int argc, char** argv, std::FILE* out, std::FILE* err);
};

const Verb kVerbs[] = {
    {"build", cli::RunBuild},
    {"list", cli::RunList},
    {"verify", cli::RunVerify},
    {"extract", cli::RunExtract},
    {"watch", cli::RunWatch},
};

int PrintVersion() {
  std::puts("quorvel-pack " QUORVEL_VERSION);
  return cli::kExitOk;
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
    std::fputs(kUsage, stdout);
    return cli::kExitOk;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return PrintVersion();
  if (argc >= 2) {
    for (const Verb& verb : kVerbs) {
      if (std::strcmp(argv[1], verb.name) != 0) continue;
      // Every verb is part of the one program and shares its version.
      if (argc == 3 && std::strcmp(argv[2], "--version") == 0) return PrintVersion();
      return verb.run(argc - 2, argv + 2, stdout, stderr);
    }
    std::fprintf(stderr, "quorvel-pack: unknown verb \"%s\"\n", argv[1]);
  }
  std::fputs(kUsage, stderr);
  return cli::kExitFailed;
}
