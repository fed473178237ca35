#include "cli/program.h"

#include <cerrno>
#include <cstring>

#include "cli/verb_parser.h"
#include "package/display_text.h"

namespace cli {

const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"build", RunBuild, BuildUsage},
      {"diff", RunDiff, DiffUsage},
      {"list", RunList, ListUsage},
      {"verify", RunVerify, VerifyUsage},
      {"extract", RunExtract, ExtractUsage},
      {"watch", RunWatch, WatchUsage},
      {"register", RunRegister, RegisterUsage},
      {"unregister", RunUnregister, UnregisterUsage},
  };
  return verbs;
}

std::string ProgramUsage() {
  std::string usage;
  for (const Verb& verb : Verbs()) {
    std::string line = verb.usage();
    usage += usage.empty() ? line : "       " + line.substr(std::strlen("usage: "));
  }
  return usage + "       quorvel-pack VERB --help | --version\n       quorvel-pack --help | --version\n";
}

namespace {

int RunVerbNamed(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(ProgramUsage().c_str(), out);
    return kExitOk;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "%s\n", kVersionLine);
    return kExitOk;
  }
  if (argc >= 2) {
    for (const Verb& verb : Verbs()) {
      if (std::strcmp(argv[1], verb.name) == 0) return verb.run(argc - 2, argv + 2, out, err);
    }
    std::fprintf(err, "quorvel-pack: unknown verb \"%s\"\n", package::DisplayText(argv[1]).c_str());
  }
  std::fputs(ProgramUsage().c_str(), err);
  return kExitFailed;
}

}  // namespace

int RunQuorvelPack(int argc, char** argv, std::FILE* out, std::FILE* err) {
  errno = 0;
  const int exitCode = RunVerbNamed(argc, argv, out, err);
  // Output that never arrived must not pass for success: what a verb
  // printed is written out here, and any write of it that failed, now or
  // while the verb ran, fails the program.
  if (std::fflush(out) == 0 && !std::ferror(out)) return exitCode;
  const int error = errno;
  std::fprintf(err, "quorvel-pack: cannot write standard output: %s\n",
               error != 0 ? std::strerror(error) : "a write failed");
  return kExitFailed;
}

}  // namespace cli
