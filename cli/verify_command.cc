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
    "bytes, and every folder and file name: text in code page N that extract\n"
    "would create. list and extract apply the same rules. Prints OK with the\n"
    "file count and byte total, or the first fault with its byte offset; with\n"
    "--json one JSON document instead.\n"
    "Exit status: 0 OK, 2 a fault, unreadable or wrong usage.\n";

// The verb's one declaration: its arguments and how they are parsed.
struct VerifyVerb {
  // Bound to the required PACKAGE argument, which must not be empty, so it holds a path once Parse
  // has returned true.
  std::string package;
  // Stays 0 when --code-page is not given; the option itself takes only 1 to 65535, so 0 cannot
  // come from the command line.
  unsigned codePage = 0;
  bool json = false;
  VerbParser parser{"verify", kVerifyDescription};

  // The parser is handed the addresses of this object's own fields and fills them during Parse, so
  // an instance has to stay where it was constructed.
  VerifyVerb() {
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.AddPath("PACKAGE", &package, "the package file")->required();
  }
};

// What verify found: an error naming the package, or none.
struct Verified {
  // Starts as a failure, so the early return after a failed open already reports one.
  bool ok = false;
  std::string error;
};

// Fills the caller's input instead of a local one, because the counts and the fault are read from
// it after this returns.
Verified VerifyPackage(const VerifyVerb& arguments, PackageInput* input) {
  Verified verified;
  if (!OpenPackageInput(arguments.package, arguments.codePage, input, &verified.error)) return verified;
  package::PackageReader& reader = *input->reader;
  package::PackageHeader header;
  package::PackageRecord record;
  // Records are read only once the header has passed. The loop needs no body: reading a record is
  // what checks it, and Next ends the loop both at the end and at a fault, which failed() then
  // tells apart.
  if (reader.ReadHeader(&header)) {
    while (reader.Next(&record)) {
    }
  }
  verified.ok = !reader.failed();
  if (!verified.ok) verified.error = FaultText(*input);
  return verified;
}

// Both counts are null unless the whole package passed, which also means the reader is not
// dereferenced here after a failed open.
Json VerifyJson(const std::string& package, const PackageInput& input, const Verified& verified) {
  Json document = PackageJson(package, &input);
  document["ok"] = verified.ok;
  document["files"] = verified.ok ? Json(input.reader->fileCount()) : Json(nullptr);
  document["bytes"] = verified.ok ? Json(input.reader->byteTotal()) : Json(nullptr);
  document["fault"] = FaultJson(input);
  document["error"] = verified.ok ? Json(nullptr) : Json(verified.error);
  return document;
}

void PrintVerified(const PackageInput& input, const Verified& verified, std::FILE* out) {
  if (!verified.ok) return;
  std::fprintf(out, "OK: %s\n",
               base::FilesAndSize(input.reader->fileCount(), input.reader->byteTotal()).c_str());
}

}  // namespace

std::string VerifyUsage() { return VerifyVerb().parser.Usage(); }

int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err) {
  VerifyVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  PackageInput input;
  const Verified verified = VerifyPackage(arguments, &input);
  // Written in JSON mode too, but to standard error, so standard output carries just the document.
  if (!verified.error.empty()) std::fprintf(err, "quorvel-pack: %s\n", verified.error.c_str());
  if (arguments.json) {
    std::fprintf(out, "%s\n", JsonText(VerifyJson(arguments.package, input, verified)).c_str());
  } else {
    PrintVerified(input, verified, out);
  }
  return verified.ok ? kExitOk : kExitFailed;
}

}  // namespace cli
