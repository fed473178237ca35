/*
 * Chooses the verb named on the command line and runs it, and answers general help and version
 * requests itself. One table of names, summaries and functions drives the lookup, the usage and
 * the help text, so a verb added there appears in all three. RunQuorvelPack wraps the choice:
 * after the verb has returned, it flushes standard output and turns a failed write into a failing
 * exit status.
 */
#include "cli/program.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/verb_parser.h"
#include "package/display_text.h"

namespace cli {

// Built on the first call and not changed afterwards, so the pointers that VerbNamed returns stay
// valid.
const std::vector<Verb>& Verbs() {
  static const std::vector<Verb> verbs = {
      {"build", "build the package of each item, named by a file inside it", RunBuild, BuildUsage},
      {"diff", "compare a package with what a build would write now", RunDiff, DiffUsage},
      {"list", "list a package's header, files and sizes", RunList, ListUsage},
      {"verify", "check a package against every rule of the format", RunVerify, VerifyUsage},
      {"extract", "recreate a package's files in a folder", RunExtract, ExtractUsage},
      {"watch", "build an item's package again each time the item changes", RunWatch, WatchUsage},
      {"register", "add Explorer's menus for the current user, or check them", RunRegister, RegisterUsage},
      {"unregister", "remove what register added to Explorer's menus", RunUnregister, UnregisterUsage},
  };
  return verbs;
}

std::string ProgramUsage() {
  std::string usage;
  for (const Verb& verb : Verbs()) {
    std::string line = verb.usage();
    // Each verb's usage must start with "usage: ". Those 7 characters stay on the first verb's and
    // are replaced by 7 blanks on the rest, so the lines align.
    usage += usage.empty() ? line : "       " + line.substr(std::strlen("usage: "));
  }
  return usage +
         "       quorvel-pack VERB --help | --version\n"
         "       quorvel-pack --help | --version | help [VERB]\n";
}

std::string ProgramHelp() {
  std::string help = ProgramUsage() + "\nVerbs:\n";
  // The summaries in one column, a blank after the longest name.
  size_t width = 0;
  // "unregister" is the longest at 10, so the column is 11 wide and "list" gets 7 blanks.
  for (const Verb& verb : Verbs()) width = std::max(width, std::strlen(verb.name) + 1);
  for (const Verb& verb : Verbs()) {
    std::string name = verb.name;
    name.resize(width, ' ');
    help += "  " + name + verb.summary + "\n";
  }
  return help +
         "\n\"quorvel-pack help VERB\" tells more of one. Results go to standard output,\n"
         "errors to standard error.\n";
}

namespace {

const Verb* VerbNamed(const char* name) {
  for (const Verb& verb : Verbs()) {
    if (std::strcmp(name, verb.name) == 0) return &verb;
  }
  return nullptr;
}

int RunVerbNamed(int argc, char** argv, std::FILE* out, std::FILE* err) {
  const std::string_view first = argc >= 2 ? argv[1] : "";
  if ((first == "--help" || first == "--version") && argc > 2) {
    std::fprintf(err, "quorvel-pack: %s takes no argument: %s\n", argv[1],
                 package::DisplayText(argv[2]).c_str());
    std::fputs(ProgramUsage().c_str(), err);
    return kExitFailed;
  }
  if (first == "--version") {
    std::fprintf(out, "%s\n", kVersionLine);
    return kExitOk;
  }
  // "help" is --help, and so is the help of "help"; "help VERB" is "VERB --help".
  const bool help = first == "help";
  if (first == "--help" || (help && argc == 2) ||
      (help && argc == 3 && std::string_view(argv[2]) == "help")) {
    std::fputs(ProgramHelp().c_str(), out);
    return kExitOk;
  }
  if (help && argc == 3 && VerbNamed(argv[2]) != nullptr) {
    // run takes writable arguments, so the flag is a char array and not a literal.
    char helpFlag[] = "--help";
    char* arguments[] = {helpFlag, nullptr};
    return VerbNamed(argv[2])->run(1, arguments, out, err);
  }
  if (help) {
    if (argc == 3) {
      std::fprintf(err, "quorvel-pack: unknown verb \"%s\"\n", package::DisplayText(argv[2]).c_str());
    } else {
      std::fputs("quorvel-pack: help takes one verb\n", err);
    }
    std::fputs(ProgramUsage().c_str(), err);
    return kExitFailed;
  }
  if (argc >= 2) {
    // Verbs get their arguments without the program and verb names; argv + 2 still ends in the
    // null pointer.
    if (const Verb* verb = VerbNamed(argv[1])) return verb->run(argc - 2, argv + 2, out, err);
    std::fprintf(err, "quorvel-pack: unknown verb \"%s\"\n", package::DisplayText(argv[1]).c_str());
  }
  std::fputs(ProgramUsage().c_str(), err);
  return kExitFailed;
}

}  // namespace

int RunQuorvelPack(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // Cleared so that a value left from before is not given as the reason for a failed write.
  errno = 0;
  const int exitCode = RunVerbNamed(argc, argv, out, err);
  // Output that never arrived must not pass for success: what a verb
  // printed is written out here, and any write of it that failed, now or
  // while the verb ran, fails the program.
  if (std::fflush(out) == 0 && !std::ferror(out)) return exitCode;
  // Copied before fprintf can change it. It may still be 0, hence the general wording.
  const int error = errno;
  std::fprintf(err, "quorvel-pack: cannot write standard output: %s\n",
               error != 0 ? std::strerror(error) : "a write failed");
  return kExitFailed;
}

}  // namespace cli
