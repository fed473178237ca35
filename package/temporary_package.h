// The temporary file a package is written to before it takes its name, and
// what killed builds leave of such files.
#ifndef QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_
#define QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace package {

// "quorvel-<process>-<16 random hex digits>.tmp": never a package name,
// which always begins with a kind, and not a name an author types.
bool IsTemporaryPackageName(std::string_view name);

// True when `head`, the first bytes of a file, is what a build writes into
// its temporary package: nothing yet, or a package header or the start of
// one. Together with the name, that tells a build's leftover from a file an
// author made.
bool BeginsAsBuildWritesIt(std::string_view head);

// Creates a new temporary package in `folder` (empty for the working
// directory, or ending in the separator); `name`, when given, receives its
// name there. False with `error` saying why.
bool CreateTemporaryPackage(const std::string& folder, platform::TemporaryFile* file, std::string* error,
                            std::string* name = nullptr);

// Removes the temporary packages in `folder` that no live build holds and
// that hold what a build writes.
void RemoveAbandonedPackages(const std::string& folder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_
