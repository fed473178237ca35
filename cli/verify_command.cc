// quorvel-pack verify PACKAGE: checks a package before it ships.
#include <string>

#include "cli/commands.h"
#include "cli/package_input.h"
#include "package/package_verifier.h"

namespace cli {

namespace {

const VerbText kVerifyText = {
    "usage: quorvel-pack verify PACKAGE\n",
    "Checks the package's framing: the header lines \"msg\" and \"sd\", size lines\n"
    "from 1 to 20000000 without sign, blank or leading zero, data blocks inside\n"
    "the file, folder lines \".\" or ending in a backslash, lines of at most 259\n"
    "bytes. Prints OK with the file count and byte total, or the first fault\n"
    "with its byte offset.\n"
    "Exit status: 0 OK, 2 a fault or the file cannot be read.\n"};

}  // namespace

int RunVerify(int argc, char** argv, std::FILE* out, std::FILE* err) {
  std::string packagePath, bytes;
  int exitCode;
  if (!StartSinglePackageVerb(argc, argv, kVerifyText, out, err, &packagePath, &bytes, &exitCode))
    return exitCode;
  package::VerifyResult result = package::VerifyPackage(bytes);
  if (!result.ok) {
    std::fprintf(err, "quorvel-pack: %s: fault at byte %llu: %s\n", packagePath.c_str(),
                 static_cast<unsigned long long>(result.faultOffset), result.fault.c_str());
    return kExitFailed;
  }
  std::fprintf(out, "OK: %llu file%s, %llu bytes\n", static_cast<unsigned long long>(result.fileCount),
               result.fileCount == 1 ? "" : "s", static_cast<unsigned long long>(result.byteTotal));
  return kExitOk;
}

}  // namespace cli
