// quorvel-pack as a whole: the verb table and the dispatch to one verb,
// apart from main() so that tests run it as the program does.
#ifndef QUORVEL_CLI_PROGRAM_H_
#define QUORVEL_CLI_PROGRAM_H_

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace cli {

// Every verb, in the order the usage lists them.
const std::vector<Verb>& Verbs();

// Every verb's usage line, as each verb declares it, and the program's own.
std::string ProgramUsage();

// The program's --help: the usage, then a line per verb saying what it does.
std::string ProgramHelp();

// Runs the program on `argv` (UTF-8, argv[0] the program's name); returns
// the exit code.
int RunQuorvelPack(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace cli

#endif  // QUORVEL_CLI_PROGRAM_H_
