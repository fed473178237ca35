// quorvel-pack list PACKAGE: what went into a package.
#include <string>

#include "cli/commands.h"
#include "cli/package_input.h"

namespace cli {

namespace {

const VerbText kListText = {"usage: quorvel-pack list [--code-page N] PACKAGE\n",
                            "Prints the header's file name and content path, then each packed file's\n"
                            "path inside the item and its size, tab-separated, then the totals. Names\n"
                            "are read in Windows code page N (default: the system's); control bytes\n"
                            "are shown as \\xNN. A package that breaks any rule verify checks is\n"
                            "listed up to the fault, which is named with its byte offset.\n"
                            "Exit status: 0 listed, 2 a fault, unreadable or wrong usage.\n"};

}  // namespace

int RunList(int argc, char** argv, std::FILE* out, std::FILE* err) {
  PackageInput input;
  int exitCode;
  if (!StartSinglePackageVerb(argc, argv, kListText, out, err, &input, &exitCode)) return exitCode;
  package::PackageReader& reader = *input.reader;
  // One line per file: without a buffer of its own, the Windows C library
  // hands each line to the system alone, and under wine that is slow.
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  package::PackageHeader header;
  if (reader.ReadHeader(&header)) {
    std::fprintf(out, "file name: %s\ncontent path: %s\n", reader.Shown(header.fileName).c_str(),
                 reader.Shown(header.contentPath).c_str());
    package::PackageRecord record;
    std::string line;
    // A record is listed once its data is known to be there.
    while (reader.Next(&record) && reader.SkipRemainingData()) {
      line = record.ShownPath();
      line += '\t';
      line += std::to_string(record.size);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
    }
    if (!reader.failed()) {
      std::fprintf(out, "%llu file%s, %llu bytes\n", static_cast<unsigned long long>(reader.fileCount()),
                   reader.fileCount() == 1 ? "" : "s", static_cast<unsigned long long>(reader.byteTotal()));
      return kExitOk;
    }
  }
  PrintFault(input, err);
  return kExitFailed;
}

}  // namespace cli
