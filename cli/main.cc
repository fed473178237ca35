// quorvel-pack: the packager for scripts. A thin layer over the core.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/verb_parser.h"
#include "package/entry_name.h"

namespace {

const cli::Verb kVerbs[] = {
    {"build", cli::RunBuild, cli::BuildUsage},       {"diff", cli::RunDiff, cli::DiffUsage},
    {"list", cli::RunList, cli::ListUsage},          {"verify", cli::RunVerify, cli::VerifyUsage},
    {"extract", cli::RunExtract, cli::ExtractUsage},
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

int main(int argc, char** argv) {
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
