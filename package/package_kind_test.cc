/*
 * Checks the kind decision and the names built from it, then that those names read back to the
 * same kind. The forward cases are literal paths that go through AnalyseSourcePath first, so a
 * failure may lie in the path splitting as well as in the kind table. The reverse test walks
 * kKindRows itself, so a new row is covered without a new case.
 */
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
    // One side is made a std::string so that the texts are compared, not the pointers, and a
    // failure prints the kinds' names.
    EXPECT_EQ(PackageKindName(c.kind), std::string(PackageKindName(kind)));
    EXPECT_EQ(c.packageFileName, PackageFileNameFor(kind, parts));
    EXPECT_EQ(c.contentPath, ContentPathFor(kind, parts));
  }
}

TEST(PackageKind, FieldsWithoutValueNeverMatch) {
  // Two separators: "sound" is the item folder, not the category.
  SourcePathParts parts = AnalyseSourcePath(R"(sound\Reel\take.txt)");
  // Asserted first, because the combo below proves the point only if the path was split at two
  // separators.
  ASSERT_EQ(2, parts.separatorsFound);
  EXPECT_EQ(PackageKind::combo, DecidePackageKind(parts));
}

// Reading a package back inverts the names a build gives: header line 3
// tells the kind and the item, a combo's package name tells its item.
TEST(PackageKind, ContentPathAndPackageNameReadBackToTheirKind) {
  // One path serves every row, as the kind is passed in and not decided from it: the folder kinds
  // take "Lake Trip", and sound takes the stem "a".
  SourcePathParts parts = AnalyseSourcePath(R"(C:\c\x\Lake Trip\a.b.wav)");
  for (const KindRow& row : kKindRows) {
    SCOPED_TRACE(row.name);
    const std::string contentPath = ContentPathFor(row.kind, parts);
    std::string_view item;
    const KindRow* read = KindOfContentPath(contentPath, &item);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(row.kind, read->kind);
    EXPECT_EQ(ContentPathNamesItem(row.kind) ? "Lake Trip" : "", item);
    std::string name;
    ASSERT_TRUE(NameInPackageFileName(row.kind, PackageFileNameFor(row.kind, parts), &name));
    EXPECT_EQ(row.packsFolder ? "Lake Trip" : "a", name);
  }
  std::string_view item;
  // Near misses: "outings" lacks the slash and item, "Outings/Lake" differs in case, "sound/x"
  // names an item where a sound has none, and "maps" is no category word.
  for (const char* text : {"", "..", "outings", "Outings/Lake", "sound/x", "maps/Lake", "/fish/Pike"})
    EXPECT_EQ(nullptr, KindOfContentPath(text, &item)) << text;
  std::string name;
  // Prefix and extension match in either case, while the name between them comes back unchanged.
  EXPECT_TRUE(NameInPackageFileName(PackageKind::combo, "COMBO_Lake.DAT", &name));
  EXPECT_EQ("Lake", name);
  // In turn: an empty name, a cut extension, a wrong separator, another kind's prefix, and a text
  // shorter than prefix and extension together.
  for (const char* text : {"combo_.dat", "combo_Lake.da", "combo-Lake.dat", "outing_Lake.dat", "combo_"})
    EXPECT_FALSE(NameInPackageFileName(PackageKind::combo, text, &name)) << text;
}

}  // namespace
}  // namespace package
