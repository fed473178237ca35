// quorvel-pack verify PACKAGE: checks a package before it ships.
#include <string>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/package_input.h"
#include "cli/verb_parser.h"
#include "package/package_format.h"

namespace cli {

namespace {

// The limits come from the format's own constants.
const std::string kVerifyDescription =
    std::string("Checks the whole package: the header lines \"") + package::kFirstHeaderLine + "\" and \"" +
    package::kLastHeaderLine + "\", size lines from\n1 to " + std::to_string(package::kMaxFileSize) +
    " without sign, blank or leading zero, data blocks inside the\n"
    "file, folder lines \".\" or ending in a backslash, lines of at most " +
    std::to_string(package::kMaxLineLength) +
    "\n"
    "bytes, and every folder and file name: text in code page N (default: the\n"
    "system's) that extract would create. list and extract apply the same\n"
    "rules. Prints OK with the file count and byte total, or the first fault\n"
    "with its byte offset; with --json one JSON document instead.\n"
    "Exit status: 0 OK, 2 a fault, unreadable or wrong usage.\n";

// The verb's one declaration: its arguments and how they are parsed.
struct VerifyVerb {
  std::string package;
  unsigned codePage = 0;
  bool json = false;
  VerbParser parser{"verify", kVerifyDescription.c_str()};

  VerifyVerb() {
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.AddPath("PACKAGE", &package, "the package file")->required();
  }
};

}  // namespace

std::string VerifyUsage() { return VerifyVerb().parser.Usage(); }

int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err) {
  VerifyVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;

  PackageInput input;
  std::string error;
  bool ok = false;
  if (OpenPackageInput(arguments.package, arguments.codePage, &input, &error)) {
    package::PackageReader& reader = *input.reader;
    package::PackageHeader header;
    package::PackageRecord record;
    if (reader.ReadHeader(&header)) {
      while (reader.Next(&record)) {
      }
    }
    ok = !reader.failed();
    if (!ok) error = FaultText(input);
  }
  if (!error.empty()) std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
  if (arguments.json) {
    Json document = PackageJson(arguments.package, &input);
    document["ok"] = ok;
    document["files"] = ok ? Json(input.reader->fileCount()) : Json(nullptr);
    document["bytes"] = ok ? Json(input.reader->byteTotal()) : Json(nullptr);
    document["fault"] = FaultJson(input);
    document["error"] = ok ? Json(nullptr) : Json(error);
    std::fprintf(out, "%s\n", document.dump().c_str());
  } else if (ok) {
    std::fprintf(out, "OK: %s\n",
                 base::FilesAndBytes(input.reader->fileCount(), input.reader->byteTotal()).c_str());
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace cli
