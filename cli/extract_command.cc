// quorvel-pack extract [--force] [--item] [--json] PACKAGE [DIR]: the
// arguments and output of ExtractPackage.
#include <string>
#include <vector>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "cli/verb_parser.h"
#include "package/display_text.h"
#include "package/extract_package.h"

namespace cli {

namespace {

// The exit statuses and the default folder are spelled out by hand here, so a change to
// ExtractRun::exitCode or to how the folder is chosen needs a change to this text as well.
const char kExtractDescription[] =
    "Recreates the packed files under DIR (default: a folder in the current\n"
    "directory named after the package without \".dat\", which must be a plain\n"
    "name and not a link). The whole package is checked first, as verify does,\n"
    "with names read in Windows code page N; nothing is written when any record\n"
    "is damaged or names an unsafe path, or when two records name one file\n"
    "(letter case aside) or a file where another needs a folder. Links inside\n"
    "DIR are never followed; existing files are left alone unless --force is\n"
    "given, and a replaced file is only swapped for its new content once that\n"
    "is written whole. On a terminal, a run of more than half a second shows its\n"
    "progress on one line of standard error unless --quiet is given.\n"
    "With --item the item is recreated as a build needs it: the files go to\n"
    "DIR/<category>/<item>/ (outings, fish or food and the item from the\n"
    "header; combo/<item> from a combo's package name combo_<item>.dat;\n"
    "sound/<stem> for a sound), and the source path that builds the same\n"
    "package again is printed (\"Source path: ...\"). With --json one JSON\n"
    "document on standard output instead of the text.\n"
    "Exit status: 0 extracted, 1 extracted but existing files left alone,\n"
    "2 refused or failed.\n";

// The parser is given the addresses of the fields and fills them during Parse. The object
// therefore has to stay where it was constructed until parsing is over; options in a copy would
// still point at the fields of the original.
struct ExtractVerb {
  std::string package, folder;
  unsigned codePage = 0;
  bool force = false, quiet = false, item = false, json = false;
  // Initialised before the constructor's body runs, so the options can be added there.
  VerbParser parser{"extract", kExtractDescription};

  ExtractVerb() {
    parser.app().add_flag("--force", force, "replace files that exist");
    parser.app().add_flag("--item", item, "recreate the item folder for a build and print its source path");
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.app().add_flag("-q,--quiet", quiet, "no progress line");
    parser.AddPath("PACKAGE", &package, "the package file")->required();
    // Not required: when DIR is missing the empty string goes into the request, and the folder
    // actually used is read back from the result's targetFolder.
    parser.AddPath("DIR", &folder, "the folder to extract into");
  }
};

// What one extract came to, for the printers.
struct ExtractRun {
  package::ExtractRequest request;
  package::ExtractResult result;
  std::vector<std::string> leftAlone;  // as told while writing

  // True when the run got through the whole package, even if existing files were kept. A run that
  // failed midway counts as not written although some files may already be on disk; filesWritten
  // tells how many.
  bool written() const {
    return result.outcome == package::ExtractOutcome::kComplete ||
           result.outcome == package::ExtractOutcome::kSomeLeftAlone;
  }
  // The outcomes that are not written, kNoFolder, kRefused and kFailed, share one exit code; only
  // the messages in PrintExtract tell them apart.
  int exitCode() const {
    if (!written()) return kExitFailed;
    return result.outcome == package::ExtractOutcome::kComplete ? kExitOk : kExitWarnings;
  }
};

// Builds the document for failed runs as well, with the same keys: what does not apply is null, so
// "error" is null after a run that was written and "files" is null after one that was not.
Json ExtractJson(const ExtractRun& run) {
  const package::ExtractResult& result = run.result;
  Json document;
  PutText(document, "package", run.request.packagePath);
  PutText(document, "folder", result.targetFolder);
  if (result.sourcePath.empty()) {
    document["sourcePath"] = nullptr;
  } else {
    PutText(document, "sourcePath", result.sourcePath);
  }
  document["files"] = run.written() ? Json(result.fileCount) : Json(nullptr);
  // Given even when "files" is null, so a run that stopped midway still shows how far it came.
  document["filesWritten"] = result.filesWritten;
  document["bytesWritten"] = result.bytesWritten;
  document["leftAlone"] = run.leftAlone;
  document["rebuildDiffers"] = result.rebuildDiffers;
  document["selectedFileMade"] = result.selectedFileMade;
  document["exitCode"] = run.exitCode();
  document["error"] = run.written() ? Json(nullptr) : Json(result.error);
  return document;
}

// The summary on standard output; with `json` none, the document says it.
// What went wrong goes to standard error either way.
void PrintExtract(const ExtractRun& run, const VerbParser& parser, bool json, std::FILE* out,
                  std::FILE* err) {
  const package::ExtractResult& result = run.result;
  // Stands before the switch and its early return for JSON, so these lines reach standard error in
  // both output modes.
  for (const std::string& differs : result.rebuildDiffers)
    std::fprintf(err, "quorvel-pack: %s: a build of the extracted files differs\n", differs.c_str());
  // The variable has the name of the namespace, but a name before "::" is looked up among
  // namespaces and types only, so package::ExtractOutcome still resolves below.
  const std::string package = package::DisplayText(run.request.packagePath);
  switch (result.outcome) {
    case package::ExtractOutcome::kComplete:
    case package::ExtractOutcome::kSomeLeftAlone:
      // Only the success text is dropped for JSON. The failing cases below do not test `json` and
      // still print to standard error.
      if (json) return;
      // With two records, one of three bytes written and the other kept because its file exists,
      // this reads "Extracted 1 of 2 files, 3 bytes, into ...".
      std::fprintf(
          out, "Extracted %llu of %s, %s, into %s\n", static_cast<unsigned long long>(result.filesWritten),
          base::Counted(result.fileCount, "file", "files").c_str(),
          base::SizeSummary(result.bytesWritten).c_str(), package::DisplayText(result.targetFolder).c_str());
      if (!result.sourcePath.empty())
        std::fprintf(out, "Source path: %s\n", package::DisplayText(result.sourcePath).c_str());
      if (result.selectedFileMade)
        std::fputs("The selected file, which the package does not hold, was made empty\n", out);
      return;
    // The usage text follows the error because the remedy is an argument: for a package such as
    // pike.pkg, with no ".dat" to cut off, DIR has to be named.
    case package::ExtractOutcome::kNoFolder:
      std::fprintf(err, "quorvel-pack: %s\n%s", result.error.c_str(), parser.Usage().c_str());
      return;
    case package::ExtractOutcome::kRefused:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: nothing extracted\n", result.error.c_str(),
                   package.c_str());
      return;
    // Unlike a refusal, this can leave files behind, so the message counts them instead of saying
    // that nothing was extracted.
    case package::ExtractOutcome::kFailed:
      std::fprintf(err, "quorvel-pack: %s\nquorvel-pack: %s: stopped after %llu of %llu files\n",
                   result.error.c_str(), package.c_str(),
                   static_cast<unsigned long long>(result.filesWritten),
                   static_cast<unsigned long long>(result.fileCount));
      return;
  }
}

}  // namespace

// Constructs a whole verb only to reach its parser; the text is returned by value and outlives the
// temporary.
std::string ExtractUsage() { return ExtractVerb().parser.Usage(); }

int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ExtractVerb arguments;
  int exitCode;
  // When Parse returns false the verb is finished, and the exit code it stored is passed on as it
  // is.
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  ExtractRun run;
  package::ExtractRequest& request = run.request;
  request.packagePath = arguments.package;
  request.targetFolder = arguments.folder;
  request.overwrite = arguments.force;
  request.codePage = arguments.codePage;
  request.asItem = arguments.item;
  Progress progress(err, !arguments.quiet);
  // Without an active progress line the request keeps its callback unset. The callback holds
  // `progress` by reference, which is valid because `progress` lives until this function returns.
  if (progress.active()) {
    progress.StartItem(request.packagePath);
    request.progress = [&progress](const package::ExtractProgress& done) {
      progress.SetDone(done.filesDone, done.bytesDone);
      progress.SetTotals(done.fileCount, done.byteTotal);
    };
  }
  // Called during the extraction, before run.result is assigned, so it touches only run.leftAlone.
  // The message is printed through Interrupt so that it does not mix with the progress line.
  run.result = package::ExtractPackage(request, [err, &progress, &run](const std::string& path) {
    // The text holds the path and the reason, as in "target/ok/last.txt: exists", and the JSON
    // lists it in that form.
    run.leftAlone.push_back(path);
    progress.Interrupt(
        [&] { std::fprintf(err, "quorvel-pack: %s; left alone (--force overwrites)\n", path.c_str()); });
  });
  // Comes before the output below, so the progress line is done with when the summary or an error
  // is printed.
  progress.Finish();
  // Printed whatever the outcome; PrintExtract then adds nothing to standard output in this mode,
  // which keeps it to one document.
  if (arguments.json) std::fprintf(out, "%s\n", JsonText(ExtractJson(run)).c_str());
  PrintExtract(run, arguments.parser, arguments.json, out, err);
  return run.exitCode();
}

}  // namespace cli
