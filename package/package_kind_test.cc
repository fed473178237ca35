#include "package/package_kind.h"

#include <gtest/gtest.h>

namespace package {
namespace {

struct KindCase {
  const char* sourcePath;
  PackageKind kind;
  const char* packageFileName;
  const char* contentPath;
};

const KindCase kKindCases[] = {
    {R"(C:\Content\outings\Lake Trip\outing.def)", PackageKind::outing, "outing_Lake Trip.dat",
     "outings/Lake Trip"},
    {R"(D:\mods\stuff\Pike\fish.def)", PackageKind::fish, "fish_Pike.dat", "fish/Pike"},
    {R"(C:\Content\FISH\Pike\outing.def)", PackageKind::outing, "outing_Pike.dat", "outings/Pike"},
    {R"(C:\Content\sound\Reel\fish.def)", PackageKind::fish, "fish_Reel.dat", "fish/Reel"},
    {R"(D:\Content\sound\splash.wav)", PackageKind::sound, "sound_splash.dat", "sound"},
    {R"(C:\Content\sound\Reel\take.txt)", PackageKind::sound, "sound_take.dat", "sound"},
    {R"(C:\Content\food\Bread\song.mp3)", PackageKind::sound, "sound_song.dat", "sound"},
    {R"(C:\Content\Food\Bread\x.txt)", PackageKind::food, "food_Bread.dat", "food/Bread"},
    {R"(C:\Content\stuff\Bread\food.def)", PackageKind::combo, "combo_Bread.dat", "."},
    {R"(C:\Content\misc\Pack1\readme.txt)", PackageKind::combo, "combo_Pack1.dat", "."},
    {R"(C:\Content\outings\Lake Trip\sub\file.txt)", PackageKind::combo, "combo_sub.dat", "."},
    {R"(C:\a\b\c\)", PackageKind::combo, "combo_c.dat", "."},
    {R"(C:\x\y\a.b.WAV)", PackageKind::sound, "sound_a.dat", "sound"},
    {R"(C:\x\y\..mp3)", PackageKind::sound, "sound_.dat", "sound"},
    {R"(C:\cat\\file)", PackageKind::combo, "combo_.dat", "."},
    // Only ASCII letters fold; bytes from 0x80 up must be equal.
    {R"(C:\c\OUTINGS\Lake\x.txt)", PackageKind::outing, "outing_Lake.dat", "outings/Lake"},
    {R"(C:\c\Outings\Lake\x.txt)", PackageKind::outing, "outing_Lake.dat", "outings/Lake"},
    {"C:\\c\\outings\xC9\\Lake\\x.txt", PackageKind::combo, "combo_Lake.dat", "."},
    {"C:\\c\\f\xC9\\Lake\\Fish.DEF", PackageKind::fish, "fish_Lake.dat", "fish/Lake"},
    // Whole texts only: no test looks for a part of a name.
    {R"(C:\c\outings2\Lake\outing.def.bak)", PackageKind::combo, "combo_Lake.dat", "."},
    {R"(C:\c\x\Lake\song.mp3x)", PackageKind::combo, "combo_Lake.dat", "."},
    // Names keep their case, blanks and percent signs.
    {R"(C:\c\fish\ My %s Pike \a.txt)", PackageKind::fish, "fish_ My %s Pike .dat", "fish/ My %s Pike "},
};

TEST(PackageKind, OrderedTestsDecideKindAndNames) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.sourcePath);
    SourcePathParts parts = AnalyseSourcePath(c.sourcePath);
    PackageKind kind = DecidePackageKind(parts);
    EXPECT_EQ(PackageKindName(c.kind), std::string(PackageKindName(kind)));
    EXPECT_EQ(c.packageFileName, PackageFileNameFor(kind, parts));
    EXPECT_EQ(c.contentPath, ContentPathFor(kind, parts));
  }
}

TEST(PackageKind, FieldsWithoutValueNeverMatch) {
  // Two separators: "sound" is the item folder, not the category.
  SourcePathParts parts = AnalyseSourcePath(R"(sound\Reel\take.txt)");
  ASSERT_EQ(2, parts.separatorsFound);
  EXPECT_EQ(PackageKind::combo, DecidePackageKind(parts));
}

}  // namespace
}  // namespace package
