// quorvel-pack list PACKAGE: what went into a package, read as the game
// reads it.
#include <string>

#include "cli/commands.h"
#include "cli/package_input.h"
#include "package/package_format.h"

namespace cli {

namespace {

const VerbText kListText = {"usage: quorvel-pack list PACKAGE\n",
                            "Prints the header's file name and content path, then each packed file's\n"
                            "path inside the item and its size, tab-separated, then the totals.\n"
                            "Exit status: 0 listed, 1 listed but the header is not a package's,\n"
                            "2 unreadable or damaged (the files before the damage are listed).\n"};

}  // namespace

int RunList(int argc, char** argv, std::FILE* out, std::FILE* err) {
  std::string packagePath, bytes;
  int exitCode;
  if (!StartSinglePackageVerb(argc, argv, kListText, out, err, &packagePath, &bytes, &exitCode))
    return exitCode;
  package::PackageReader reader(bytes);
  package::PackageHeader header;
  if (reader.ReadHeader(&header)) {
    std::fprintf(out, "file name: %s\ncontent path: %s\n", header.fileName.c_str(),
                 header.contentPath.c_str());
    package::FileRecord record;
    uint64_t files = 0, total = 0;
    while (reader.Next(&record)) {
      std::fprintf(out, "%s\t%llu\n", RecordPath(record).c_str(),
                   static_cast<unsigned long long>(record.size));
      files += 1;
      total += record.size;
    }
    if (!reader.failed()) {
      std::fprintf(out, "%llu file%s, %llu bytes\n", static_cast<unsigned long long>(files),
                   files == 1 ? "" : "s", static_cast<unsigned long long>(total));
      if (reader.headerLine(0) == "msg" && reader.headerLine(3) == "sd") return kExitOk;
      std::fprintf(err, "quorvel-pack: %s: header lines 1 and 4 are not \"msg\" and \"sd\"\n",
                   packagePath.c_str());
      return kExitWarnings;
    }
  }
  std::fprintf(err, "quorvel-pack: %s: damaged at byte %llu: %s\n", packagePath.c_str(),
               static_cast<unsigned long long>(reader.errorOffset()), reader.error().c_str());
  return kExitFailed;
}

}  // namespace cli
