// The kinds of package and the names each kind gives a package.
#ifndef QUORVEL_PACKAGE_PACKAGE_KIND_H_
#define QUORVEL_PACKAGE_PACKAGE_KIND_H_

#include <string>
#include <string_view>

#include "package/source_path.h"

namespace package {

// In the order in which they are tested.
enum class PackageKind { outing, fish, sound, food, combo };

// The eight ordered name tests; combo when none holds. Fields without a
// value never match.
PackageKind DecidePackageKind(const SourcePathParts& parts);

// True for every kind but sound: those pack the whole item folder.
bool PacksItemFolder(PackageKind kind);

// Header line 3 and the package's file name. The parts they read must carry
// a value (itemFolder for the folder kinds).
std::string ContentPathFor(PackageKind kind, const SourcePathParts& parts);
std::string PackageFileNameFor(PackageKind kind, const SourcePathParts& parts);

const char* PackageKindName(PackageKind kind);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_KIND_H_
