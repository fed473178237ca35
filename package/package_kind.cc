#include "package/package_kind.h"

#include "base/ascii.h"

namespace package {

// RowOf indexes by the enum's value, so a row out of place would give a kind another's names. The
// order also settles conflicts: FISH\Pike\outing.def is an outing, because that row is tested
// before fish.
const KindRow kKindRows[5] = {
    {PackageKind::outing, "outing", "outings", "outing.def", {nullptr}, true},
    {PackageKind::fish, "fish", "fish", "fish.def", {nullptr}, true},
    {PackageKind::sound, "sound", "sound", nullptr, {"wav", "mp3", nullptr}, false},
    {PackageKind::food, "food", "food", nullptr, {nullptr}, true},
    {PackageKind::combo, "combo", nullptr, nullptr, {nullptr}, true},
};

const char kPackageExtension[] = ".dat";

namespace {

bool Matches(const char* word, std::string_view text) {
  // A null word marks a test the row does not have, and must not reach the comparison.
  return word != nullptr && base::EqualsIgnoringAsciiCase(text, word);
}

bool DecidesKind(const KindRow& row, const SourcePathParts& p) {
  if (p.hasCategory() && Matches(row.categoryWord, p.categoryFolder)) return true;
  if (Matches(row.definingFile, p.fileName)) return true;
  // The array holds three pointers and the loop stops only at nullptr, so a row has room for two
  // extensions.
  for (const char* const* extension = row.extensions; *extension; ++extension) {
    if (Matches(*extension, p.extension)) return true;
  }
  return false;
}

std::string PackagePrefix(const KindRow& row) { return std::string(row.name) + "_"; }

}  // namespace

const KindRow& RowOf(PackageKind kind) { return kKindRows[static_cast<int>(kind)]; }

PackageKind DecidePackageKind(const SourcePathParts& p) {
  for (const KindRow& row : kKindRows) {
    // The first row that matches wins: food\Bread\song.mp3 is a sound, since the sound row's
    // extension test comes before the food row.
    if (DecidesKind(row, p)) return row.kind;
  }
  return PackageKind::combo;
}

std::vector<const char*> DefiningFilesFor(std::string_view categoryFolder) {
  std::vector<const char*> names;
  for (const KindRow& row : kKindRows) {
    if (Matches(row.categoryWord, categoryFolder)) {
      if (row.definingFile != nullptr) names.push_back(row.definingFile);
      break;
    }
  }
  for (const KindRow& row : kKindRows) {
    // This compares pointers, not text. It works because front() was copied from this same table.
    // For "fish" the result is fish.def, outing.def; for "sound", which defines no file,
    // outing.def, fish.def.
    if (row.definingFile != nullptr && (names.empty() || names.front() != row.definingFile))
      names.push_back(row.definingFile);
  }
  return names;
}

bool PacksItemFolder(PackageKind kind) { return RowOf(kind).packsFolder; }

bool ContentPathNamesItem(PackageKind kind) {
  const KindRow& row = RowOf(kind);
  return row.packsFolder && row.categoryWord != nullptr;
}

std::string ContentPathFor(PackageKind kind, const SourcePathParts& p) {
  const KindRow& row = RowOf(kind);
  // Must come first: the lines below build strings from categoryWord, which is null here.
  if (row.categoryWord == nullptr) return ".";
  if (!row.packsFolder) return row.categoryWord;
  return std::string(row.categoryWord) + "/" + p.itemFolder;
}

std::string PackageFileNameFor(PackageKind kind, const SourcePathParts& p) {
  const KindRow& row = RowOf(kind);
  return PackagePrefix(row) + (row.packsFolder ? p.itemFolder : p.stem) + kPackageExtension;
}

const KindRow* KindOfContentPath(std::string_view contentPath, std::string_view* item) {
  *item = {};
  for (const KindRow& row : kKindRows) {
    if (row.categoryWord == nullptr) {
      if (contentPath == ".") return &row;
      continue;
    }
    const std::string_view word = row.categoryWord;
    if (!row.packsFolder) {
      if (contentPath == word) return &row;
      continue;
    }
    // The size test keeps the index of the slash inside the text. The match is exact in case, and
    // `item` is a view into `contentPath`, valid only as long as that text. "fish/" is accepted
    // with an empty item.
    if (contentPath.size() > word.size() && contentPath.substr(0, word.size()) == word &&
        contentPath[word.size()] == '/') {
      *item = contentPath.substr(word.size() + 1);
      return &row;
    }
  }
  return nullptr;
}

bool NameInPackageFileName(PackageKind kind, std::string_view packageFileName, std::string* name) {
  const std::string prefix = PackagePrefix(RowOf(kind));
  const std::string_view suffix = kPackageExtension;
  const std::string_view text = packageFileName;
  // With "<=" at least one byte is left for the name, and prefix and extension cannot overlap:
  // "combo_.dat" has 10 bytes, 6 + 4, and is refused. On false, `name` is left as it was.
  if (text.size() <= prefix.size() + suffix.size() ||
      !base::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix) ||
      !base::EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix)) {
    return false;
  }
  name->assign(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
  return true;
}

const char* PackageKindName(PackageKind kind) { return RowOf(kind).name; }

}  // namespace package
