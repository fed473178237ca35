// quorvel-pack extract [--force] PACKAGE [DIR]: recreates the packed files.
// A package may come from anyone, so the whole package is read and every
// record's path checked before the first byte is written.
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/package_input.h"
#include "package/extract_paths.h"
#include "package/package_format.h"
#include "platform/extract_target.h"
#include "platform/file_system.h"

namespace cli {

namespace {

const VerbText kExtractText = {
    "usage: quorvel-pack extract [--force] PACKAGE [DIR]\n",
    "Recreates the packed files under DIR (default: a folder in the current\n"
    "directory named after the package without \".dat\"). Nothing is written when\n"
    "any record names an unsafe path (absolute, a drive, \"..\" or \".\", an empty\n"
    "component, ':', a device name, a trailing dot or space, a byte that file\n"
    "names cannot hold) or the package is damaged. Links inside DIR are never\n"
    "followed; existing files are left alone unless --force is given.\n"
    "Exit status: 0 extracted, 1 extracted but existing files left alone,\n"
    "2 refused or failed.\n"};

struct ExtractArguments {
  std::string packagePath;
  std::string targetFolder;
  bool force = false;
};

bool ParseArguments(int argc, char** argv, ExtractArguments* arguments) {
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) {
      arguments->force = true;
    } else if (argv[i][0] == '\0' || argv[i][0] == '-') {
      return false;
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.empty() || positional.size() > 2) return false;
  arguments->packagePath = positional[0];
  if (positional.size() == 2) arguments->targetFolder = positional[1];
  return true;
}

// The package's file name without ".dat", in the working directory; ""
// when the name does not end in ".dat" (the folder would take its name).
std::string DefaultTargetFolder(const std::string& packagePath) {
  size_t slash = packagePath.find_last_of(std::string("/") + platform::kPathSeparator);
  std::string name = slash == std::string::npos ? packagePath : packagePath.substr(slash + 1);
  if (name.size() <= 4) return "";
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return suffix == ".dat" ? name.substr(0, name.size() - 4) : "";
}

struct PlannedFile {
  package::ExtractPath path;
  std::string_view data;
};

// Reads every record and checks its path. False after naming each fault.
bool PlanExtraction(const std::string& packagePath, std::string_view bytes, std::vector<PlannedFile>* plan,
                    std::FILE* err) {
  package::PackageReader reader(bytes);
  package::PackageHeader header;
  if (reader.ReadHeader(&header) && (reader.headerLine(0) != "msg" || reader.headerLine(3) != "sd")) {
    std::fprintf(err, "quorvel-pack: %s: not a package: header lines 1 and 4 are not \"msg\" and \"sd\"\n",
                 packagePath.c_str());
    return false;
  }
  bool allSafe = true;
  package::FileRecord record;
  for (uint64_t number = 1; reader.Next(&record); ++number) {
    PlannedFile file;
    std::string fault;
    if (!package::CheckExtractPath(record.folderLine, record.name, &file.path, &fault)) {
      std::fprintf(err, "quorvel-pack: %s: %s: refused: %s\n", packagePath.c_str(),
                   DescribeRecord(number, record).c_str(), fault.c_str());
      allSafe = false;
      continue;
    }
    file.data = record.data;
    plan->push_back(std::move(file));
  }
  if (reader.failed()) {
    std::fprintf(err, "quorvel-pack: %s: damaged at byte %llu: %s\n", packagePath.c_str(),
                 static_cast<unsigned long long>(reader.errorOffset()), reader.error().c_str());
    return false;
  }
  return allSafe;
}

// Writes the checked files; stops at the first failure, goes on past files
// that exist (unless --force).
int WritePlannedFiles(platform::ExtractTarget* target, const std::vector<PlannedFile>& plan,
                      const ExtractArguments& arguments, std::FILE* out, std::FILE* err) {
  std::string error;
  uint64_t written = 0, leftAlone = 0, total = 0;
  for (const PlannedFile& file : plan) {
    switch (target->WriteFile(file.path.folders, file.path.name, file.data, arguments.force, &error)) {
      case platform::WriteOutcome::kWritten:
        written += 1;
        total += file.data.size();
        break;
      case platform::WriteOutcome::kExists:
        leftAlone += 1;
        std::fprintf(err, "quorvel-pack: %s%c%s; left alone (--force overwrites)\n",
                     arguments.targetFolder.c_str(), platform::kPathSeparator, error.c_str());
        break;
      case platform::WriteOutcome::kFailed:
        std::fprintf(err, "quorvel-pack: %s%c%s\n", arguments.targetFolder.c_str(), platform::kPathSeparator,
                     error.c_str());
        std::fprintf(err, "quorvel-pack: %s: stopped after %llu of %llu files\n",
                     arguments.packagePath.c_str(), static_cast<unsigned long long>(written),
                     static_cast<unsigned long long>(plan.size()));
        return kExitFailed;
    }
  }
  std::fprintf(out, "Extracted %llu of %llu files (%llu bytes) into %s\n",
               static_cast<unsigned long long>(written), static_cast<unsigned long long>(plan.size()),
               static_cast<unsigned long long>(total), arguments.targetFolder.c_str());
  return leftAlone > 0 ? kExitWarnings : kExitOk;
}

}  // namespace

int RunExtract(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (AnswerHelp(argc, argv, kExtractText, out)) return kExitOk;
  ExtractArguments arguments;
  if (!ParseArguments(argc, argv, &arguments)) {
    std::fputs(kExtractText.usage, err);
    return kExitFailed;
  }
  if (arguments.targetFolder.empty()) {
    arguments.targetFolder = DefaultTargetFolder(arguments.packagePath);
    if (arguments.targetFolder.empty()) {
      std::fprintf(err, "quorvel-pack: %s does not end in \".dat\": name the folder to extract into\n%s",
                   arguments.packagePath.c_str(), kExtractText.usage);
      return kExitFailed;
    }
  }
  std::string bytes, error;
  if (!ReadPackageFile(arguments.packagePath, &bytes, &error)) {
    std::fprintf(err, "quorvel-pack: cannot read %s: %s\n", arguments.packagePath.c_str(), error.c_str());
    return kExitFailed;
  }
  std::vector<PlannedFile> plan;
  if (!PlanExtraction(arguments.packagePath, bytes, &plan, err)) {
    std::fprintf(err, "quorvel-pack: %s: nothing extracted\n", arguments.packagePath.c_str());
    return kExitFailed;
  }
  platform::ExtractTarget target;
  if (!target.Open(arguments.targetFolder, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  return WritePlannedFiles(&target, plan, arguments, out, err);
}

}  // namespace cli
