// quorvel-pack build SOURCE_PATH: the dialog's Build button, from a script.

#include "cli/commands.h"
#include "package/build_package.h"

namespace cli {

namespace {

const VerbText kBuildText = {"usage: quorvel-pack build SOURCE_PATH\n",
                             "Builds the package of the item that SOURCE_PATH lies in, in the current\n"
                             "directory, exactly as the packager dialog does.\n"
                             "Exit status: 0 complete, 1 written with items left out, 2 not written.\n"};

}  // namespace

int RunBuild(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (AnswerHelp(argc, argv, kBuildText, out)) return kExitOk;
  if (argc != 1 || argv[0][0] == '\0') {
    std::fputs(kBuildText.usage, err);
    return kExitFailed;
  }
  package::BuildResult result = package::BuildPackage(argv[0]);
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
