// What the reading verbs (list, verify, extract) share: loading a package
// file whole, and how they name a record in messages.
#ifndef QUORVEL_CLI_PACKAGE_INPUT_H_
#define QUORVEL_CLI_PACKAGE_INPUT_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "package/package_format.h"

namespace cli {

// The shared start of the verbs that take one PACKAGE: answers --help,
// refuses a wrong argument list with the usage line, and reads the file.
// True when the verb goes on with `path` and `bytes`; otherwise false with
// `exitCode` set and everything already printed.
[[nodiscard]] bool StartSinglePackageVerb(int argc, char** argv, const VerbText& text, std::FILE* out,
                                          std::FILE* err, std::string* path, std::string* bytes,
                                          int* exitCode);

// Reads the whole file at `path`. False with `error` saying why.
[[nodiscard]] bool ReadPackageFile(const std::string& path, std::string* bytes, std::string* error);

// The record's path inside the item as the package spells it: the folder
// line ("." standing for nothing) followed by the name.
std::string RecordPath(const package::FileRecord& record);

// "record 3 (maps\lake.bin) at byte 120"
std::string DescribeRecord(uint64_t number, const package::FileRecord& record);

}  // namespace cli

#endif  // QUORVEL_CLI_PACKAGE_INPUT_H_
