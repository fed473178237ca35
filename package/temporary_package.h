// The temporary file a package is written to before it takes its name, and
// what killed builds leave of such files.
#ifndef QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_
#define QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace package {

// "quorvel-<process>-<n>.tmp": never a package name, which always begins
// with a kind.
bool IsTemporaryPackageName(std::string_view name);

// Creates a new temporary package in `folder` (empty for the working
// directory, or ending in the separator); `name`, when given, receives its
// name there. False with `error` saying why.
bool CreateTemporaryPackage(const std::string& folder, platform::TemporaryFile* file, std::string* error,
                            std::string* name = nullptr);

// Removes the temporary packages in `folder` that no live build holds.
void RemoveAbandonedPackages(const std::string& folder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_TEMPORARY_PACKAGE_H_
