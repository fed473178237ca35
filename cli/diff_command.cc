// quorvel-pack diff PACKAGE SOURCE_PATH: is a committed package still what
// its item builds to? The arguments and output of DiffPackage.
#include <memory>
#include <string>

#include "base/counted.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_parser.h"
#include "package/display_text.h"
#include "package/package_diff.h"

namespace cli {

namespace {

const char kDiffDescription[] =
    "Compares PACKAGE with the package a build of SOURCE_PATH would write now,\n"
    "without writing anything: PACKAGE is read as verify reads it and the item's\n"
    "files as a build reads them, side by side. The build is the one into\n"
    "PACKAGE's folder, and PACKAGE itself is never part of it. Prints each\n"
    "header line that differs, then each record added, removed or changed (with\n"
    "the first differing byte inside the file), in package order, then a\n"
    "summary. A package whose records are in another order (written\n"
    "elsewhere) has them matched by path, and the order is one more\n"
    "difference. With --json one JSON document instead. Files the build\n"
    "would leave out are named on standard error. Names are in Windows code\n"
    "page N.\n"
    "Exit status: 0 the bytes would be identical, 1 they differ, 2 PACKAGE is\n"
    "damaged or unreadable, SOURCE_PATH can make no package, or wrong usage.\n";

// The parser is handed the addresses of the fields beside it, so a parse fills this very object. A
// copy would carry a parser that may still write into the original, so keep one instance in place
// for the whole run.
struct DiffVerb {
  std::string package, source;
  unsigned codePage = 0;
  bool json = false;
  VerbParser parser{"diff", kDiffDescription};

  DiffVerb() {
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.AddPath("PACKAGE", &package, "the package file")->required();
    parser
        .AddPath("SOURCE_PATH", &source,
                 "a file inside the item folder or the item folder, as build takes it")
        ->required();
  }
};

// The kinds are named as the JSON "change" field and the text lines both show them, so a new
// wording here alters both outputs.
const char* ChangeName(package::RecordChange change) {
  switch (change) {
    case package::RecordChange::kAdded:
      return "added";
    case package::RecordChange::kRemoved:
      return "removed";
    case package::RecordChange::kChanged:
      break;
  }
  return "changed";
}

// Stored names are bytes in a Windows code page. When they cannot be converted to UTF-8 the raw
// bytes go to DisplayText instead, so the line still shows something for the name.
std::string Quoted(const std::string& stored, const platform::CodePage& codePage) {
  std::string text;
  return "\"" + package::DisplayText(codePage.ToUtf8(stored, &text) ? text : stored) + "\"";
}

// Only the side that exists is measured: the built size for an added record, the package size for
// a removed one. A changed record of 120 bytes, built as 130 and differing at 57, ends in "first
// difference at byte 57 (120 bytes in the package, 130 built)". The newline is part of the result.
std::string RecordLine(const package::RecordDifference& difference) {
  std::string line = std::string(ChangeName(difference.change)) + " " + difference.shownPath;
  switch (difference.change) {
    case package::RecordChange::kAdded:
      return line + " (" + base::Counted(difference.builtSize, "byte", "bytes") + ")\n";
    case package::RecordChange::kRemoved:
      return line + " (" + base::Counted(difference.packageSize, "byte", "bytes") + ")\n";
    case package::RecordChange::kChanged:
      break;
  }
  return line + ": first difference at byte " + std::to_string(difference.firstDifference) + " (" +
         base::Counted(difference.packageSize, "byte", "bytes") + " in the package, " +
         std::to_string(difference.builtSize) + " built)\n";
}

// Every object has the same keys, and null marks a side that does not exist. An added record has
// null for packageSize and packageOffset, a removed one null for builtSize, and firstDifference
// has a value only for a changed one.
Json RecordJson(const package::RecordDifference& difference, const platform::CodePage& codePage) {
  Json object;
  object["change"] = ChangeName(difference.change);
  // The path is put together from the stored folder and name lines and converted by PutStored,
  // whereas RecordLine uses the ready-made shownPath.
  PutStored(object, "path", package::RecordPath(difference.folderLine, difference.nameLine), codePage);
  bool inPackage = difference.change != package::RecordChange::kAdded;
  bool built = difference.change != package::RecordChange::kRemoved;
  object["packageSize"] = inPackage ? Json(difference.packageSize) : Json(nullptr);
  object["builtSize"] = built ? Json(difference.builtSize) : Json(nullptr);
  object["packageOffset"] = inPackage ? Json(difference.packageOffset) : Json(nullptr);
  object["firstDifference"] =
      difference.change == package::RecordChange::kChanged ? Json(difference.firstDifference) : Json(nullptr);
  return object;
}

// Where diff's findings go, as the comparison tells them: lines of text,
// or the elements and closing fields of one JSON document.
class DiffPrinter {
 public:
  // RunDiff owns the printer through a pointer to this base, so deleting it must reach the
  // destructor of the derived class.
  virtual ~DiffPrinter() = default;
  virtual void Header(const package::HeaderDifference& line) = 0;
  virtual void Record(const package::RecordDifference& difference) = 0;
  virtual void Order() = 0;
  // Called once, after the comparison and after any other call, for a failed diff as well.
  virtual void End(const package::DiffResult& result) = 0;
};

// Holds references to the arguments and the code page, so both must outlive the printer. Findings
// are written as they arrive, without being collected first.
class DiffText : public DiffPrinter {
 public:
  DiffText(const DiffVerb& arguments, const platform::CodePage& codePage, std::FILE* out)
      : arguments_(arguments), codePage_(codePage), out_(out) {}
  void Header(const package::HeaderDifference& line) override {
    std::fprintf(out_, "header %s: %s in the package, %s built\n", line.field,
                 Quoted(line.inPackage, codePage_).c_str(), Quoted(line.built, codePage_).c_str());
  }
  void Record(const package::RecordDifference& difference) override {
    std::string line = RecordLine(difference);
    // RecordLine has already ended the line, so it is written as it stands, by length.
    std::fwrite(line.data(), 1, line.size(), out_);
  }
  void Order() override {
    std::fputs("order: the package holds its records in another order than a build writes them\n", out_);
  }
  // A failed comparison prints nothing here, because RunDiff has put its error on standard error.
  // One differing header line, two records and a new order give "differ in 1 header line and 2
  // records, and in the order of the records".
  void End(const package::DiffResult& result) override {
    const std::string package = package::DisplayText(arguments_.package);
    const std::string source = package::DisplayText(arguments_.source);
    if (result.outcome == package::DiffOutcome::kIdentical) {
      std::fprintf(out_, "Identical: %s is what a build of %s writes\n", package.c_str(), source.c_str());
    } else if (result.outcome == package::DiffOutcome::kDifferent) {
      std::fprintf(out_, "Different: %s and a build of %s differ in %s and %s%s\n", package.c_str(),
                   source.c_str(), base::Counted(result.header.size(), "header line", "header lines").c_str(),
                   base::Counted(result.recordsDiffering, "record", "records").c_str(),
                   result.orderDiffers ? ", and in the order of the records" : "");
    }
  }

 private:
  const DiffVerb& arguments_;
  const platform::CodePage& codePage_;
  std::FILE* out_;
};

// The document is open for the whole life of the printer. The constructor writes the head fields
// and opens "differences", each finding becomes one element of it, and End closes the array before
// the tail fields. Leaving out End would leave the JSON unfinished.
class DiffJson : public DiffPrinter {
 public:
  DiffJson(const DiffVerb& arguments, const platform::CodePage& codePage, std::FILE* out)
      : codePage_(codePage), document_(out) {
    Json head;
    PutText(head, "package", arguments.package);
    PutText(head, "source", arguments.source);
    head["codePage"] = codePage.number();
    document_.Fields(head);
    document_.BeginArray("differences");
  }
  void Header(const package::HeaderDifference& line) override {
    Json object;
    object["change"] = "header";
    object["field"] = line.field;
    PutStored(object, "inPackage", line.inPackage, codePage_);
    PutStored(object, "built", line.built, codePage_);
    document_.Element(object);
  }
  void Record(const package::RecordDifference& difference) override {
    document_.Element(RecordJson(difference, codePage_));
  }
  void Order() override { document_.Element(Json{{"change", "order"}}); }
  // The tail is written for each outcome, so a reader can tell a failure from a difference:
  // "identical" is false in both cases, but "error" is null unless the diff failed. The fault is
  // reported apart from it, with its offset in the package.
  void End(const package::DiffResult& result) override {
    document_.EndArray();
    Json tail;
    tail["identical"] = result.outcome == package::DiffOutcome::kIdentical;
    tail["headerLines"] = result.header.size();
    tail["recordsDiffering"] = result.recordsDiffering;
    tail["orderDiffers"] = result.orderDiffers;
    // Without a name for the built package the field is null instead of an empty string.
    if (result.build.packageFileName.empty()) {
      tail["builtPackage"] = nullptr;
    } else {
      PutText(tail, "builtPackage", result.build.packageFileName);
    }
    tail["leftOut"] = result.build.leftOut;
    tail["fault"] = result.packageFault
                        ? Json{{"offset", result.faultOffset}, {"message", result.faultMessage}}
                        : Json(nullptr);
    tail["error"] = result.outcome == package::DiffOutcome::kFailed ? Json(result.error) : Json(nullptr);
    document_.Fields(tail);
    document_.End();
  }

 private:
  const platform::CodePage& codePage_;
  JsonObjectWriter document_;
};

// A difference gives 1 and a failure 2, so a script can tell a stale package from one that could
// not be compared.
int ExitCodeOf(const package::DiffResult& result) {
  switch (result.outcome) {
    case package::DiffOutcome::kIdentical:
      return kExitOk;
    case package::DiffOutcome::kDifferent:
      return kExitDiffers;
    case package::DiffOutcome::kFailed:
      break;
  }
  return kExitFailed;
}

}  // namespace

// Makes a whole verb just to ask its parser, so the usage line follows from the same declarations
// that the parsing uses.
std::string DiffUsage() { return DiffVerb().parser.Usage(); }

int RunDiff(int argc, char** argv, std::FILE* out, std::FILE* err) {
  DiffVerb arguments;
  int exitCode;
  // exitCode has no value of its own until Parse gives it one, and it is read only when Parse says
  // that the run ends here.
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  // The names in the output are shown in the code page the diff reads.
  platform::CodePage codePage;
  std::string error;
  // Opened ahead of the printers, which keep a reference to it, and ahead of any output, so a bad
  // code page leaves no half-written document.
  if (!codePage.OpenOrDefault(arguments.codePage, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  // The buffer has to be set before the printers write, and DiffJson writes already in its
  // constructor. With 65536 bytes, a long list of differences goes out in large blocks.
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  // Declared after the arguments and the code page, so it is destroyed before the objects it
  // refers to.
  std::unique_ptr<DiffPrinter> printer;
  if (arguments.json) {
    printer = std::make_unique<DiffJson>(arguments, codePage, out);
  } else {
    printer = std::make_unique<DiffText>(arguments, codePage, out);
  }
  package::DiffListener listener;
  // The callbacks capture the printer by reference and pass each finding on while DiffPackage is
  // still comparing, so text and JSON share one path.
  listener.header = [&](const package::HeaderDifference& line) { printer->Header(line); };
  listener.record = [&](const package::RecordDifference& difference) { printer->Record(difference); };
  listener.order = [&] { printer->Order(); };
  package::PlanOptions options;
  // The plan gets the same number the code page was opened with, so the build side and the shown
  // names agree.
  options.codePage = arguments.codePage;
  package::DiffResult result =
      package::DiffPackage(arguments.package, package::PlanBuild(arguments.source, options), listener);
  // Left-out items are named for any outcome, since they can explain why a record is missing from
  // the build.
  for (const std::string& item : result.build.leftOut)
    std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
  if (result.outcome == package::DiffOutcome::kFailed)
    std::fprintf(err, "quorvel-pack: %s\n", result.error.c_str());
  // Runs even when the diff failed, because the JSON document still has to be closed and carries
  // the error in its tail.
  printer->End(result);
  return ExitCodeOf(result);
}

}  // namespace cli
