#include "cli/package_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace cli {

bool ReadPackageFile(const std::string& path, std::string* bytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  bytes->clear();
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, n);
  bool failed = std::ferror(file) != 0;
  if (failed) *error = std::strerror(errno);
  std::fclose(file);
  return !failed;
}

bool StartSinglePackageVerb(int argc, char** argv, const VerbText& text, std::FILE* out, std::FILE* err,
                            std::string* path, std::string* bytes, int* exitCode) {
  if (AnswerHelp(argc, argv, text, out)) {
    *exitCode = kExitOk;
    return false;
  }
  *exitCode = kExitFailed;
  if (argc != 1 || argv[0][0] == '\0' || argv[0][0] == '-') {
    std::fputs(text.usage, err);
    return false;
  }
  *path = argv[0];
  std::string error;
  if (!ReadPackageFile(*path, bytes, &error)) {
    std::fprintf(err, "quorvel-pack: cannot read %s: %s\n", path->c_str(), error.c_str());
    return false;
  }
  return true;
}

std::string RecordPath(const package::FileRecord& record) {
  std::string path = record.folderLine == "." ? std::string() : std::string(record.folderLine);
  return path + std::string(record.name);
}

std::string DescribeRecord(uint64_t number, const package::FileRecord& record) {
  return "record " + std::to_string(number) + " (" + RecordPath(record) + ") at byte " +
         std::to_string(record.offset);
}

}  // namespace cli
