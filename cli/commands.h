// The verbs of quorvel-pack. Each returns the process exit code.
#ifndef QUORVEL_CLI_COMMANDS_H_
#define QUORVEL_CLI_COMMANDS_H_

#include <cstdio>
#include <string>

namespace cli {

enum ExitCode {
  kExitOk = 0,
  // Done, with something left out: build, extract.
  kExitWarnings = 1,
  // diff's 1: the package is not what a build would write.
  kExitDiffers = 1,
  // Failed, or wrong usage.
  kExitFailed = 2,
};

struct Verb {
  const char* name;
  // What it does, in a line of the program's --help.
  const char* summary;
  // argv holds the verb's own arguments, without the program and verb names.
  int (*run)(int argc, char** argv, std::FILE* out, std::FILE* err);
  // The verb's usage line, from its declaration.
  std::string (*usage)();
};

int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunDiff(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunList(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunWatch(int argc, char** argv, std::FILE* out, std::FILE* err);

std::string BuildUsage();
std::string DiffUsage();
std::string ListUsage();
std::string VerifyUsage();
std::string ExtractUsage();
std::string WatchUsage();

}  // namespace cli

#endif  // QUORVEL_CLI_COMMANDS_H_
