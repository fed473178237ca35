// quorvel-pack register and unregister: Explorer's menus for the packager,
// for the current user, and a check of what they point at.
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_parser.h"
#include "package/display_text.h"
#include "platform/this_process.h"
#include "shell/explorer_menus.h"

namespace cli {

namespace {

// Help prints this between the usage and "Options:" and wraps only the option lines, so the breaks
// here are set by hand and the last line needs its own newline.
const char kRegisterDescription[] =
    "Adds Explorer's menus for the current user: \"Build Content Package\" on\n"
    "every file and folder, which runs quorvel.exe --build on the selection,\n"
    "and quorvel.exe in \"Open with\" of .dat files, without making it their\n"
    "default program. The menus start the quorvel.exe beside quorvel-pack.exe,\n"
    "which must be there. Only keys below HKEY_CURRENT_USER\\Software\\Classes\n"
    "are written; running it again changes nothing. With --check it writes\n"
    "nothing: it prints each key, what it holds, and whether the program it\n"
    "starts is still there.\n"
    "Exit status: 0 added, or in place; 1 (--check) not added, partly added\n"
    "or starting a program that is not there; 2 failed or wrong usage, and\n"
    "on any system but Windows.\n";

const char kUnregisterDescription[] =
    "Removes what register added, and nothing else: a key that other programs\n"
    "also use (.dat, its OpenWithProgids) keeps their values.\n"
    "Exit status: 0 removed, or nothing to remove; 2 failed, and on any system\n"
    "but Windows.\n";

// What the reader does to put the menus right, in the check's text.
const char kRegisterAgain[] = "run \"quorvel-pack register\"";

// The parser writes into check and json by reference while it parses, so the object has to stay
// where it was built until Parse has returned.
struct RegisterVerb {
  bool check = false;
  bool json = false;
  VerbParser parser{"register", kRegisterDescription};

  RegisterVerb() {
    CLI::Option* checkOption =
        parser.app().add_flag("--check", check, "write nothing; print what the menus hold and start");
    parser.AddJson(&json);
    // --json without --check fails the parse. get_option throws for an option not yet added, so
    // AddJson comes first.
    parser.app().get_option("--json")->needs(checkOption);
  }
};

struct UnregisterVerb {
  VerbParser parser{"unregister", kUnregisterDescription};
};

// Reports what the menus hold and turns the verdict into the exit code. A failed check puts its
// error on `err`; with --json the document still goes to `out`, without it `out` gets nothing.
int RunCheck(shell::RegistryEditor& registry, bool json, std::FILE* out, std::FILE* err) {
  const shell::MenuCheck check = shell::CheckMenus(registry, shell::IsProgramThere);
  if (check.verdict == shell::MenuCheck::Verdict::kFailed)
    std::fprintf(err, "quorvel-pack: %s\n", check.error.c_str());
  if (json) {
    std::fprintf(out, "%s\n", JsonText(MenuCheckJson(check)).c_str());
  } else if (check.verdict != shell::MenuCheck::Verdict::kFailed) {
    std::fputs(shell::CheckText(check, kRegisterAgain).c_str(), out);
  }
  switch (check.verdict) {
    case shell::MenuCheck::Verdict::kInPlace:
      return kExitOk;
    case shell::MenuCheck::Verdict::kFailed:
      return kExitFailed;
    // The check itself worked, but the menus are not in place.
    default:
      return kExitWarnings;
  }
}

// The user's classes, or null after saying why there are none.
std::unique_ptr<shell::RegistryEditor> OpenRegistry(std::FILE* err) {
  std::string error;
  std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  // The one message for this failure: both verbs just return kExitFailed on null.
  if (!registry) std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
  return registry;
}

}  // namespace

std::string RegisterUsage() { return RegisterVerb().parser.Usage(); }
std::string UnregisterUsage() { return UnregisterVerb().parser.Usage(); }

// Parses, opens the registry, then either checks or adds. AddMenus is reached only when the
// program the menus are to start has been found.
int RunRegister(int argc, char** argv, std::FILE* out, std::FILE* err) {
  RegisterVerb arguments;
  int exitCode;
  // Parse sets exitCode whenever it returns false, which includes --help and --version, where the
  // code is kExitOk.
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  std::unique_ptr<shell::RegistryEditor> registry = OpenRegistry(err);
  if (!registry) return kExitFailed;
  // Comes before the look for the program below: a check has to report a missing program, not stop
  // at it.
  if (arguments.check) return RunCheck(*registry, arguments.json, out, err);

  const std::string folder = platform::ThisProgramFolder();
  const std::string program = folder + "\\" + shell::kProgramName;
  // An empty folder would make `program` a path that begins with a backslash, at the root of the
  // current drive, so it is refused before the file is looked for.
  if (folder.empty() || !shell::IsProgramThere(program)) {
    std::fprintf(err,
                 "quorvel-pack: there is no %s: the menus would start nothing; keep quorvel.exe and "
                 "quorvel-pack.exe in one folder\n",
                 package::DisplayFileLine(program).c_str());
    return kExitFailed;
  }
  const shell::MenuChange change = shell::AddMenus(*registry, folder);
  if (!change.ok) {
    std::fprintf(err, "quorvel-pack: %s\n", change.error.c_str());
    return kExitFailed;
  }
  std::fprintf(
      out, change.changed() ? "Added Explorer's menus for %s.\n" : "Explorer's menus are in place for %s.\n",
      package::DisplayFileLine(program).c_str());
  return kExitOk;
}

// Unlike register, this does not look for the program first, so the menus can be removed after
// quorvel.exe is gone.
int RunUnregister(int argc, char** argv, std::FILE* out, std::FILE* err) {
  UnregisterVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  std::unique_ptr<shell::RegistryEditor> registry = OpenRegistry(err);
  if (!registry) return kExitFailed;
  const shell::MenuChange change = shell::RemoveMenus(*registry);
  if (!change.ok) {
    std::fprintf(err, "quorvel-pack: %s\n", change.error.c_str());
    return kExitFailed;
  }
  std::fputs(change.changed() ? "Removed Explorer's menus.\n"
                              : "Explorer's menus were not there: nothing to remove.\n",
             out);
  return kExitOk;
}

}  // namespace cli
