#include "package/package_kind.h"

namespace package {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

PackageKind DecidePackageKind(const SourcePathParts& p) {
  const bool category = p.hasCategory();
  if (category && NamesEqual(p.categoryFolder, "outings")) return PackageKind::outing;
  if (NamesEqual(p.fileName, "outing.def")) return PackageKind::outing;
  if (category && NamesEqual(p.categoryFolder, "fish")) return PackageKind::fish;
  if (NamesEqual(p.fileName, "fish.def")) return PackageKind::fish;
  if (category && NamesEqual(p.categoryFolder, "sound")) return PackageKind::sound;
  if (NamesEqual(p.extension, "wav")) return PackageKind::sound;
  if (NamesEqual(p.extension, "mp3")) return PackageKind::sound;
  if (category && NamesEqual(p.categoryFolder, "food")) return PackageKind::food;
  return PackageKind::combo;
}

bool PacksItemFolder(PackageKind kind) { return kind != PackageKind::sound; }

std::string ContentPathFor(PackageKind kind, const SourcePathParts& p) {
  switch (kind) {
    case PackageKind::outing: return "outings/" + p.itemFolder;
    case PackageKind::fish: return "fish/" + p.itemFolder;
    case PackageKind::sound: return "sound";
    case PackageKind::food: return "food/" + p.itemFolder;
    case PackageKind::combo: return ".";
  }
  return ".";
}

std::string PackageFileNameFor(PackageKind kind, const SourcePathParts& p) {
  if (kind == PackageKind::sound) return "sound_" + p.stem + ".dat";
  return std::string(PackageKindName(kind)) + "_" + p.itemFolder + ".dat";
}

const char* PackageKindName(PackageKind kind) {
  switch (kind) {
    case PackageKind::outing: return "outing";
    case PackageKind::fish: return "fish";
    case PackageKind::sound: return "sound";
    case PackageKind::food: return "food";
    case PackageKind::combo: return "combo";
  }
  return "combo";
}

}  // namespace package
