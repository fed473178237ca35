// The kinds of package and the names each kind gives a package, from one
// table: a row per kind.
#ifndef QUORVEL_PACKAGE_PACKAGE_KIND_H_
#define QUORVEL_PACKAGE_PACKAGE_KIND_H_

#include <string>
#include <string_view>
#include <vector>

#include "package/source_path.h"

namespace package {

// In the order in which they are tested.
enum class PackageKind { outing, fish, sound, food, combo };

// What a kind is called, what decides it and what it packs. The rows stand
// in the order of PackageKind, and each row's tests are made in the order of
// its fields (category folder, defining file, extensions), which gives the
// eight ordered name tests.
struct KindRow {
  PackageKind kind;
  // The kind's name, and the package's name prefix before the '_'.
  const char* name;
  // The category folder's name that decides the kind, and header line 3's
  // first word; nullptr for a combo, whose header line 3 is ".".
  const char* categoryWord;
  // The selected file's name that decides the kind, or nullptr.
  const char* definingFile;
  // The selected file's extensions that decide the kind; nullptr ends them.
  const char* extensions[3];
  // The whole item folder is packed (header line 3 names it), or else the
  // selected file alone (header line 3 is the category word).
  bool packsFolder;
};

// The rows, in the order of PackageKind.
extern const KindRow kKindRows[5];

// The extension of every package's file name.
extern const char kPackageExtension[];

const KindRow& RowOf(PackageKind kind);

// The eight ordered name tests; combo when none holds. Fields without a
// value never match.
PackageKind DecidePackageKind(const SourcePathParts& parts);

// The names of the files that define an item ("outing.def", "fish.def"),
// the one of the kind the category folder `categoryFolder` decides first
// (none where that kind has none), then the others in the table's order: a
// folder that names its item selects the first of them it holds.
std::vector<const char*> DefiningFilesFor(std::string_view categoryFolder);

// True for every kind but sound: those pack the whole item folder.
bool PacksItemFolder(PackageKind kind);

// Header line 3 and the package's file name. The parts they read must carry
// a value (itemFolder for the folder kinds).
std::string ContentPathFor(PackageKind kind, const SourcePathParts& parts);
std::string PackageFileNameFor(PackageKind kind, const SourcePathParts& parts);

// True when header line 3 names the item folder (every folder kind but a
// combo).
bool ContentPathNamesItem(PackageKind kind);

// The kind whose header line 3 has the shape of `contentPath`: "." for a
// combo, the bare category word for a sound, the category word, a slash and
// a name for the others, with that name in `item` (empty for the others).
// nullptr for any other text. The name is not checked.
const KindRow* KindOfContentPath(std::string_view contentPath, std::string_view* item);

// The name that `packageFileName` ("combo_Lake.dat", as PackageFileNameFor
// gives it, with the prefix and the extension in any ASCII letter case)
// holds for the kind, or false when it does not have that shape or the name
// is empty.
bool NameInPackageFileName(PackageKind kind, std::string_view packageFileName, std::string* name);

const char* PackageKindName(PackageKind kind);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_KIND_H_
