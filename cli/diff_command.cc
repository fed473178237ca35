// quorvel-pack diff PACKAGE SOURCE_PATH: is a committed package still what
// its item builds to? The arguments and output of DiffPackage.
#include <memory>
#include <string>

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
    "page N (default: 1252 on Linux, the system's ANSI code page on Windows).\n"
    "Exit status: 0 the bytes would be identical, 1 they differ, 2 PACKAGE is\n"
    "damaged or unreadable, SOURCE_PATH can make no package, or wrong usage.\n";

struct DiffVerb {
  std::string package, source;
  unsigned codePage = 0;
  bool json = false;
  VerbParser parser{"diff", kDiffDescription};

  DiffVerb() {
    parser.AddCodePage(&codePage);
    parser.AddJson(&json);
    parser.AddPath("PACKAGE", &package, "the package file")->required();
    parser.AddPath("SOURCE_PATH", &source, "a file inside the item folder, as build takes it")->required();
  }
};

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

std::string Quoted(const std::string& stored, const platform::CodePage& codePage) {
  std::string text;
  return "\"" + package::DisplayText(codePage.ToUtf8(stored, &text) ? text : stored) + "\"";
}

std::string RecordLine(const package::RecordDifference& difference) {
  std::string line = std::string(ChangeName(difference.change)) + " " + difference.shownPath;
  switch (difference.change) {
    case package::RecordChange::kAdded:
      return line + " (" + std::to_string(difference.builtSize) + " bytes)\n";
    case package::RecordChange::kRemoved:
      return line + " (" + std::to_string(difference.packageSize) + " bytes)\n";
    case package::RecordChange::kChanged:
      break;
  }
  return line + ": first difference at byte " + std::to_string(difference.firstDifference) + " (" +
         std::to_string(difference.packageSize) + " bytes in the package, " +
         std::to_string(difference.builtSize) + " built)\n";
}

Json RecordJson(const package::RecordDifference& difference, const platform::CodePage& codePage) {
  Json object;
  object["change"] = ChangeName(difference.change);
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

}  // namespace

std::string DiffUsage() { return DiffVerb().parser.Usage(); }

int RunDiff(int argc, char** argv, std::FILE* out, std::FILE* err) {
  DiffVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  // The names in the output are shown in the code page the diff reads.
  platform::CodePage codePage;
  std::string error;
  if (!codePage.OpenOrDefault(arguments.codePage, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);

  std::unique_ptr<JsonObjectWriter> document;
  if (arguments.json) {
    document = std::make_unique<JsonObjectWriter>(out);
    Json head;
    PutText(head, "package", arguments.package);
    PutText(head, "source", arguments.source);
    head["codePage"] = codePage.number();
    document->Fields(head);
    document->BeginArray("differences");
  }
  package::DiffListener listener;
  listener.header = [&](const package::HeaderDifference& line) {
    if (document) {
      Json object;
      object["change"] = "header";
      object["field"] = line.field;
      PutStored(object, "inPackage", line.inPackage, codePage);
      PutStored(object, "built", line.built, codePage);
      document->Element(object);
    } else {
      std::fprintf(out, "header %s: %s in the package, %s built\n", line.field,
                   Quoted(line.inPackage, codePage).c_str(), Quoted(line.built, codePage).c_str());
    }
  };
  listener.record = [&](const package::RecordDifference& difference) {
    if (document) {
      document->Element(RecordJson(difference, codePage));
    } else {
      std::string line = RecordLine(difference);
      std::fwrite(line.data(), 1, line.size(), out);
    }
  };
  listener.order = [&] {
    if (document) {
      document->Element(Json{{"change", "order"}});
    } else {
      std::fputs("order: the package holds its records in another order than a build writes them\n", out);
    }
  };
  package::PlanOptions options;
  options.codePage = arguments.codePage;
  package::DiffResult result =
      package::DiffPackage(arguments.package, package::PlanBuild(arguments.source, options), listener);
  for (const std::string& item : result.build.leftOut)
    std::fprintf(err, "quorvel-pack: left out %s\n", item.c_str());
  if (result.outcome == package::DiffOutcome::kFailed)
    std::fprintf(err, "quorvel-pack: %s\n", result.error.c_str());

  if (document) {
    document->EndArray();
    Json tail;
    tail["identical"] = result.outcome == package::DiffOutcome::kIdentical;
    tail["headerLines"] = result.header.size();
    tail["recordsDiffering"] = result.recordsDiffering;
    tail["orderDiffers"] = result.orderDiffers;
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
    document->Fields(tail);
    document->End();
  } else {
    const std::string package = package::DisplayText(arguments.package);
    const std::string source = package::DisplayText(arguments.source);
    if (result.outcome == package::DiffOutcome::kIdentical) {
      std::fprintf(out, "Identical: %s is what a build of %s writes\n", package.c_str(), source.c_str());
    } else if (result.outcome == package::DiffOutcome::kDifferent) {
      std::fprintf(
          out, "Different: %s and a build of %s differ in %zu header line%s and %llu record%s%s\n",
          package.c_str(), source.c_str(), result.header.size(), result.header.size() == 1 ? "" : "s",
          static_cast<unsigned long long>(result.recordsDiffering), result.recordsDiffering == 1 ? "" : "s",
          result.orderDiffers ? ", and in the order of the records" : "");
    }
  }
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

}  // namespace cli
