// The verbs of quorvel-pack. Each returns the process exit code:
// 0 done, 1 done with something left out, 2 failed or wrong usage.
#ifndef QUORVEL_CLI_COMMANDS_H_
#define QUORVEL_CLI_COMMANDS_H_

#include <cstdio>

namespace cli {

enum ExitCode { kExitOk = 0, kExitWarnings = 1, kExitFailed = 2 };

struct VerbText {
  const char* usage;        // "usage: quorvel-pack VERB ...\n"
  const char* description;  // what --help prints below the usage line
};

// True, with the usage line and description printed on `out`, when the
// verb's arguments ask for --help alone.
bool AnswerHelp(int argc, char** argv, const VerbText& text, std::FILE* out);

// A code page number for --code-page: decimal digits, from 1 to 65535.
bool ParseCodePage(const char* text, unsigned* number);

// argv holds the verb's own arguments, without the program and verb names.
int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunList(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunWatch(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace cli

#endif  // QUORVEL_CLI_COMMANDS_H_
