#include "package/package_kind.h"

#include "base/ascii.h"

namespace package {

PackageKind DecidePackageKind(const SourcePathParts& p) {
  const bool category = p.hasCategory();
  if (category && base::EqualsIgnoringAsciiCase(p.categoryFolder, "outings")) return PackageKind::outing;
  if (base::EqualsIgnoringAsciiCase(p.fileName, "outing.def")) return PackageKind::outing;
  if (category && base::EqualsIgnoringAsciiCase(p.categoryFolder, "fish")) return PackageKind::fish;
  if (base::EqualsIgnoringAsciiCase(p.fileName, "fish.def")) return PackageKind::fish;
  if (category && base::EqualsIgnoringAsciiCase(p.categoryFolder, "sound")) return PackageKind::sound;
  if (base::EqualsIgnoringAsciiCase(p.extension, "wav")) return PackageKind::sound;
  if (base::EqualsIgnoringAsciiCase(p.extension, "mp3")) return PackageKind::sound;
  if (category && base::EqualsIgnoringAsciiCase(p.categoryFolder, "food")) return PackageKind::food;
  return PackageKind::combo;
}

bool PacksItemFolder(PackageKind kind) { return kind != PackageKind::sound; }

std::string ContentPathFor(PackageKind kind, const SourcePathParts& p) {
  switch (kind) {
    case PackageKind::outing:
      return "outings/" + p.itemFolder;
    case PackageKind::fish:
      return "fish/" + p.itemFolder;
    case PackageKind::sound:
      return "sound";
    case PackageKind::food:
      return "food/" + p.itemFolder;
    case PackageKind::combo:
      return ".";
  }
  return ".";
}

std::string PackageFileNameFor(PackageKind kind, const SourcePathParts& p) {
  if (kind == PackageKind::sound) return "sound_" + p.stem + ".dat";
  return std::string(PackageKindName(kind)) + "_" + p.itemFolder + ".dat";
}

const char* PackageKindName(PackageKind kind) {
  switch (kind) {
    case PackageKind::outing:
      return "outing";
    case PackageKind::fish:
      return "fish";
    case PackageKind::sound:
      return "sound";
    case PackageKind::food:
      return "food";
    case PackageKind::combo:
      return "combo";
  }
  return "combo";
}

}  // namespace package
