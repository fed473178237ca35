// quorvel-pack extract [--force] PACKAGE [DIR]: the arguments and output of
// ExtractPackage.
#include <string>

#include "cli/commands.h"
#include "cli/package_input.h"
#include "package/entry_name.h"
#include "package/extract_package.h"

namespace cli {

namespace {

const VerbText kExtractText = {
    "usage: quorvel-pack extract [--force] [--code-page N] PACKAGE [DIR]\n",
    "Recreates the packed files under DIR (default: a folder in the current\n"
    "directory named after the package without \".dat\", which must be a plain\n"
    "name and not a link). The whole package is checked first, as verify does,\n"
    "with names read in Windows code page N (default: the system's); nothing\n"
    "is written when any record is damaged or names an unsafe path, or when\n"
    "two records name one file (letter case aside) or a file where another\n"
    "needs a folder. Links inside DIR are never followed; existing files are\n"
    "left alone unless --force is given, and a replaced file is only swapped\n"
    "for its new content once that is written whole.\n"
    "Exit status: 0 extracted, 1 extracted but existing files left alone,\n"
    "2 refused or failed.\n"};

}  // namespace

int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (AnswerHelp(argc, argv, kExtractText, out)) return kExitOk;
  PackageArguments arguments;
  if (!ParsePackageArguments(argc, argv, true, 1, 2, &arguments)) {
    std::fputs(kExtractText.usage, err);
    return kExitFailed;
  }
  package::ExtractRequest request;
  request.packagePath = arguments.positional[0];
  if (arguments.positional.size() == 2) request.targetFolder = arguments.positional[1];
  request.overwrite = arguments.force;
  request.codePage = arguments.codePage;
  package::ExtractResult result = package::ExtractPackage(request, [err](const std::string& path) {
    std::fprintf(err, "quorvel-pack: %s; left alone (--force overwrites)\n", path.c_str());
  });
  const std::string package = package::DisplayText(request.packagePath);
  switch (result.outcome) {
    case package::ExtractOutcome::kComplete:
    case package::ExtractOutcome::kSomeLeftAlone:
      std::fprintf(out, "Extracted %llu of %llu files (%llu bytes) into %s\n",
                   static_cast<unsigned long long>(result.filesWritten),
                   static_cast<unsigned long long>(result.fileCount),
                   static_cast<unsigned long long>(result.bytesWritten),
                   package::DisplayText(result.targetFolder).c_str());
      return result.outcome == package::ExtractOutcome::kComplete ? kExitOk : kExitWarnings;
    case package::ExtractOutcome::kNoFolder:
      std::fprintf(err, "quorvel-pack: %s\n%s", result.error.c_str(), kExtractText.usage);
      return kExitFailed;
    case package::ExtractOutcome::kRefused:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: nothing extracted\n", result.error.c_str(),
                   package.c_str());
      return kExitFailed;
    case package::ExtractOutcome::kFailed:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: stopped after %llu of %llu files\n",
                   result.error.c_str(), package.c_str(), static_cast<unsigned long long>(result.filesWritten),
                   static_cast<unsigned long long>(result.fileCount));
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace cli
