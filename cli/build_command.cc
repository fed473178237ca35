// quorvel-pack build [--code-page N] SOURCE_PATH: the dialog's Build button,
// from a script.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "package/build_package.h"

namespace cli {

namespace {

const VerbText kBuildText = {
    "usage: quorvel-pack build [--code-page N] SOURCE_PATH\n",
    "Builds the package of the item that SOURCE_PATH lies in, in the current\n"
    "directory, exactly as the packager dialog does. Names inside the package are\n"
    "written in Windows code page N (default: 1252 on Linux, the system's ANSI\n"
    "code page on Windows); a file or folder whose name that code page cannot\n"
    "hold exactly is left out and named.\n"
    "Exit status: 0 complete, 1 written with items left out, 2 not written.\n"};

struct BuildArguments {
  std::string sourcePath;
  package::BuildOptions options;
};

// A code page number: decimal digits, from 1 to 65535.
bool ParseCodePage(const char* text, unsigned* number) {
  if (!*text || std::strlen(text) > 5 || std::strspn(text, "0123456789") != std::strlen(text)) return false;
  unsigned long value = std::strtoul(text, nullptr, 10);
  if (value == 0 || value > 65535) return false;
  *number = static_cast<unsigned>(value);
  return true;
}

bool ParseArguments(int argc, char** argv, BuildArguments* arguments) {
  int i = 0;
  if (argc >= 1 && std::strcmp(argv[0], "--code-page") == 0) {
    if (argc < 2 || !ParseCodePage(argv[1], &arguments->options.codePage)) return false;
    i = 2;
  }
  if (argc - i != 1 || argv[i][0] == '\0') return false;
  arguments->sourcePath = argv[i];
  return true;
}

}  // namespace

int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (AnswerHelp(argc, argv, kBuildText, out)) return kExitOk;
  BuildArguments arguments;
  if (!ParseArguments(argc, argv, &arguments)) {
    std::fputs(kBuildText.usage, err);
    return kExitFailed;
  }
  package::BuildResult result = package::BuildPackage(arguments.sourcePath, arguments.options);
  switch (result.outcome) {
    case package::BuildOutcome::kComplete:
      std::fprintf(out, "%s\n", result.statusText.c_str());
      return kExitOk;
    case package::BuildOutcome::kIncomplete:
      std::fprintf(out, "%s\n", result.statusText.c_str());
      for (const std::string& item : result.leftOut) {
        std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
      }
      return kExitWarnings;
    case package::BuildOutcome::kFailed:
      std::fprintf(out, "%s\n", result.statusText.c_str());
      std::fprintf(err, "quorvel-pack: %s\n", result.statusText.c_str());
      return kExitFailed;
    case package::BuildOutcome::kNoStatus:
      break;
  }
  std::fputs(kBuildText.usage, err);
  return kExitFailed;
}

}  // namespace cli
