// quorvel-pack verify PACKAGE: checks a package before it ships.
#include <string>

#include "cli/commands.h"
#include "cli/package_input.h"

namespace cli {

namespace {

const VerbText kVerifyText = {
    "usage: quorvel-pack verify [--code-page N] PACKAGE\n",
    "Checks the whole package: the header lines \"msg\" and \"sd\", size lines from\n"
    "1 to 20000000 without sign, blank or leading zero, data blocks inside the\n"
    "file, folder lines \".\" or ending in a backslash, lines of at most 259\n"
    "bytes, and every folder and file name: text in code page N (default: the\n"
    "system's) that extract would create. list and extract apply the same\n"
    "rules. Prints OK with the file count and byte total, or the first fault\n"
    "with its byte offset.\n"
    "Exit status: 0 OK, 2 a fault, unreadable or wrong usage.\n"};

}  // namespace

int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err) {
  PackageInput input;
  int exitCode;
  if (!StartSinglePackageVerb(argc, argv, kVerifyText, out, err, &input, &exitCode)) return exitCode;
  package::PackageReader& reader = *input.reader;
  package::PackageHeader header;
  package::PackageRecord record;
  if (reader.ReadHeader(&header)) {
    while (reader.Next(&record)) {
    }
  }
  if (reader.failed()) {
    PrintFault(input, err);
    return kExitFailed;
  }
  std::fprintf(out, "OK: %llu file%s, %llu bytes\n", static_cast<unsigned long long>(reader.fileCount()),
               reader.fileCount() == 1 ? "" : "s", static_cast<unsigned long long>(reader.byteTotal()));
  return kExitOk;
}

}  // namespace cli
