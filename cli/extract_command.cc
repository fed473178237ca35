// quorvel-pack extract [--force] PACKAGE [DIR]: the arguments and output of
// ExtractPackage.
#include <string>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "cli/verb_parser.h"
#include "package/entry_name.h"
#include "package/extract_package.h"

namespace cli {

namespace {

const char kExtractDescription[] =
    "Recreates the packed files under DIR (default: a folder in the current\n"
    "directory named after the package without \".dat\", which must be a plain\n"
    "name and not a link). The whole package is checked first, as verify does,\n"
    "with names read in Windows code page N (default: the system's); nothing\n"
    "is written when any record is damaged or names an unsafe path, or when\n"
    "two records name one file (letter case aside) or a file where another\n"
    "needs a folder. Links inside DIR are never followed; existing files are\n"
    "left alone unless --force is given, and a replaced file is only swapped\n"
    "for its new content once that is written whole. On a terminal, a run of\n"
    "more than half a second shows its progress on one line of standard error\n"
    "unless --quiet is given.\n"
    "Exit status: 0 extracted, 1 extracted but existing files left alone,\n"
    "2 refused or failed.\n";

struct ExtractVerb {
  std::string package, folder;
  unsigned codePage = 0;
  bool force = false, quiet = false;
  VerbParser parser{"extract", kExtractDescription};

  ExtractVerb() {
    parser.app().add_flag("--force", force, "replace files that exist");
    parser.AddCodePage(&codePage);
    parser.app().add_flag("-q,--quiet", quiet, "no progress line");
    parser.AddPath("PACKAGE", &package, "the package file")->required();
    parser.AddPath("DIR", &folder, "the folder to extract into");
  }
};

}  // namespace

std::string ExtractUsage() { return ExtractVerb().parser.Usage(); }

int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ExtractVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  package::ExtractRequest request;
  request.packagePath = arguments.package;
  request.targetFolder = arguments.folder;
  request.overwrite = arguments.force;
  request.codePage = arguments.codePage;
  Progress progress(err, !arguments.quiet);
  if (progress.active()) {
    progress.SetItem(request.packagePath);
    request.progress = [&progress](const package::ExtractProgress& done) {
      progress.SetDone(done.filesDone, done.bytesDone);
      progress.SetTotals(done.fileCount, done.byteTotal);
    };
  }
  package::ExtractResult result = package::ExtractPackage(request, [err, &progress](const std::string& path) {
    progress.Interrupt(
        [&] { std::fprintf(err, "quorvel-pack: %s; left alone (--force overwrites)\n", path.c_str()); });
  });
  progress.Finish();
  const std::string package = package::DisplayText(request.packagePath);
  switch (result.outcome) {
    case package::ExtractOutcome::kComplete:
    case package::ExtractOutcome::kSomeLeftAlone:
      std::fprintf(out, "Extracted %llu of %s (%s) into %s\n",
                   static_cast<unsigned long long>(result.filesWritten),
                   base::Counted(result.fileCount, "file", "files").c_str(),
                   base::Counted(result.bytesWritten, "byte", "bytes").c_str(),
                   package::DisplayText(result.targetFolder).c_str());
      return result.outcome == package::ExtractOutcome::kComplete ? kExitOk : kExitWarnings;
    case package::ExtractOutcome::kNoFolder:
      std::fprintf(err, "quorvel-pack: %s\n%s", result.error.c_str(), arguments.parser.Usage().c_str());
      return kExitFailed;
    case package::ExtractOutcome::kRefused:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: nothing extracted\n", result.error.c_str(),
                   package.c_str());
      return kExitFailed;
    case package::ExtractOutcome::kFailed:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: stopped after %llu of %llu files\n",
                   result.error.c_str(), package.c_str(),
                   static_cast<unsigned long long>(result.filesWritten),
                   static_cast<unsigned long long>(result.fileCount));
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace cli
