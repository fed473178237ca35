// quorvel-pack list PACKAGE: what went into a package.
#include <string>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/package_input.h"
#include "cli/verb_parser.h"

namespace cli {

namespace {

const char kListDescription[] =
    "Prints the header's file name and content path, then each packed file's\n"
    "path inside the item and its size, tab-separated, then the totals. Names\n"
    "are read in Windows code page N (default: the system's); control bytes\n"
    "are shown as \\xNN. A package that breaks any rule verify checks is\n"
    "listed up to the fault, which is named with its byte offset. With --json\n"
    "one JSON document instead.\n"
    "Exit status: 0 listed, 2 a fault, unreadable or wrong usage.\n";

struct ListVerb {
  std::string package;
  unsigned codePage = 0;
  bool json = false;
  VerbParser parser{"list", kListDescription};

  ListVerb() {
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.AddPath("PACKAGE", &package, "the package file")->required();
  }
};

int ListJson(const ListVerb& arguments, PackageInput& input, const std::string& openError, std::FILE* out,
             std::FILE* err) {
  JsonObjectWriter document(out);
  document.Fields(PackageJson(arguments.package, &input));
  std::string error = openError;
  const Json unread = {{"fileName", nullptr}, {"contentPath", nullptr}, {"records", Json::array()}};
  if (!error.empty()) {
    document.Fields(unread);
    document.Fields(Json{{"files", nullptr}, {"bytes", nullptr}});
  } else {
    package::PackageReader& reader = *input.reader;
    package::PackageHeader header;
    if (reader.ReadHeader(&header)) {
      Json fields;
      PutStored(fields, "fileName", header.fileName, input.codePage);
      PutStored(fields, "contentPath", header.contentPath, input.codePage);
      document.Fields(fields);
      document.BeginArray("records");
      package::PackageRecord record;
      while (reader.Next(&record) && reader.SkipRemainingData()) {
        Json element;
        PutText(element, "path", package::RecordPath(record.folders, record.name));
        element["size"] = record.size;
        element["offset"] = record.offset;
        document.Element(element);
      }
      document.EndArray();
    } else {
      document.Fields(unread);
    }
    if (reader.failed()) error = FaultText(input);
    document.Field("files", reader.failed() ? Json(nullptr) : Json(reader.fileCount()));
    document.Field("bytes", reader.failed() ? Json(nullptr) : Json(reader.byteTotal()));
  }
  document.Field("fault", FaultJson(input));
  document.Field("error", error.empty() ? Json(nullptr) : Json(error));
  document.End();
  if (error.empty()) return kExitOk;
  std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
  return kExitFailed;
}

}  // namespace

std::string ListUsage() { return ListVerb().parser.Usage(); }

int RunList(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ListVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  PackageInput input;
  std::string error;
  bool opened = OpenPackageInput(arguments.package, arguments.codePage, &input, &error);
  // One line per file: without a buffer of its own, the Windows C library
  // hands each line to the system alone, and under wine that is slow.
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  if (arguments.json) return ListJson(arguments, input, error, out, err);
  if (!opened) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  package::PackageReader& reader = *input.reader;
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
      std::fprintf(out, "%s\n", base::FilesAndBytes(reader.fileCount(), reader.byteTotal()).c_str());
      return kExitOk;
    }
  }
  std::fprintf(err, "quorvel-pack: %s\n", FaultText(input).c_str());
  return kExitFailed;
}

}  // namespace cli
