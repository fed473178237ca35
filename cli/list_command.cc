// quorvel-pack list PACKAGE: what went into a package.
#include <memory>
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
    "are read in Windows code page N; control bytes are shown as \\xNN. A\n"
    "package that breaks any rule verify checks is listed up to the fault,\n"
    "which is named with its byte offset. With --json one JSON document\n"
    "instead.\n"
    "Exit status: 0 listed, 2 a fault, unreadable or wrong usage.\n";

// The parser keeps the addresses of the fields beside it and fills them in when Parse runs, so a
// ListVerb must stay where it was built: a copy's parser would still write into the original.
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

// Where list's findings go as the reader meets them: lines of text, or
// the fields and elements of one JSON document. End gets the error (empty
// when the whole package was read) and returns the exit status.
class ListPrinter {
 public:
  virtual ~ListPrinter() = default;
  virtual void Header(const PackageInput& input, const package::PackageHeader& header) = 0;
  virtual void Record(const package::PackageRecord& record) = 0;
  virtual void End(const PackageInput& input, bool headerRead, const std::string& error) = 0;
};

// Prints lines as they are found. End adds the totals only for a package read to its end; the
// error itself is left to RunList, which writes it to standard error.
class ListText : public ListPrinter {
 public:
  explicit ListText(std::FILE* out) : out_(out) {}
  void Header(const PackageInput& input, const package::PackageHeader& header) override {
    std::fprintf(out_, "file name: %s\ncontent path: %s\n", input.reader->Shown(header.fileName).c_str(),
                 input.reader->Shown(header.contentPath).c_str());
  }
  void Record(const package::PackageRecord& record) override {
    // line_ is a member so that its memory is used again for the next record. The line is written
    // by length, not as a format, so a "%" in a name stays as it is.
    line_ = record.ShownPath();
    line_ += '\t';
    line_ += std::to_string(record.size);
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), out_);
  }
  void End(const PackageInput& input, bool, const std::string& error) override {
    if (error.empty())
      std::fprintf(out_, "%s\n",
                   base::FilesAndSize(input.reader->fileCount(), input.reader->byteTotal()).c_str());
  }

 private:
  std::FILE* out_;
  std::string line_;
};

// Streams the document, so the records need not be gathered first. The constructor already writes
// the path and code page, which is why OpenPackageInput must have run before. Header opens the
// "records" array and End must close it, so RunList passes on whether the header was read.
class ListJson : public ListPrinter {
 public:
  ListJson(const std::string& package, const PackageInput& input, std::FILE* out) : document_(out) {
    document_.Fields(PackageJson(package, &input));
  }
  void Header(const PackageInput& input, const package::PackageHeader& header) override {
    Json fields;
    PutStored(fields, "fileName", header.fileName, input.codePage);
    PutStored(fields, "contentPath", header.contentPath, input.codePage);
    document_.Fields(fields);
    document_.BeginArray("records");
  }
  void Record(const package::PackageRecord& record) override {
    Json element;
    PutText(element, "path", package::RecordPath(record.folders, record.name));
    element["size"] = record.size;
    element["offset"] = record.offset;
    document_.Element(element);
  }
  void End(const PackageInput& input, bool headerRead, const std::string& error) override {
    if (headerRead) {
      document_.EndArray();
    } else {
      // Without a header these keys are still written, so the document has the same fields in both
      // cases.
      document_.Fields(Json{{"fileName", nullptr}, {"contentPath", nullptr}, {"records", Json::array()}});
    }
    // An empty error means the package was opened and read to its end, so the reader exists. The
    // conditionals below touch it only then; after a failed open it is null.
    const bool whole = error.empty();
    document_.Field("files", whole ? Json(input.reader->fileCount()) : Json(nullptr));
    document_.Field("bytes", whole ? Json(input.reader->byteTotal()) : Json(nullptr));
    document_.Field("fault", FaultJson(input));
    document_.Field("error", whole ? Json(nullptr) : Json(error));
    document_.End();
  }

 private:
  JsonObjectWriter document_;
};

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
  // Made after the buffer is set, because ListJson writes in its constructor and setvbuf must come
  // before the first output.
  std::unique_ptr<ListPrinter> printer;
  if (arguments.json) {
    printer = std::make_unique<ListJson>(arguments.package, input, out);
  } else {
    printer = std::make_unique<ListText>(out);
  }
  bool headerRead = false;
  if (opened) {
    package::PackageReader& reader = *input.reader;
    package::PackageHeader header;
    headerRead = reader.ReadHeader(&header);
    if (headerRead) {
      printer->Header(input, header);
      package::PackageRecord record;
      // A record is listed once its data is known to be there.
      while (reader.Next(&record) && reader.SkipRemainingData()) printer->Record(record);
    }
    // The loop ends alike at the end of the package and at a fault, and ReadHeader may have failed
    // as well; failed() tells these apart.
    if (reader.failed()) error = FaultText(input);
  }
  // A package that could not be opened gives no text on standard output, but with --json still a
  // whole document.
  if (opened || arguments.json) printer->End(input, headerRead, error);
  if (error.empty()) return kExitOk;
  std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
  return kExitFailed;
}

}  // namespace cli
