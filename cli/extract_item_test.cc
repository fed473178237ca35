// extract --item and the round trip it promises: a package this program
// writes, extracted as an item and built again from the source path that
// extract prints, is the same bytes, and diff proves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/verb_test_support.h"
#include "package/extract_package.h"
#include "platform/file_system.h"
#include "tests/test_build.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TestTree;

// A path as the package spells it ("maps\\a.bin") with the platform's separator.
std::string FromPackagePath(std::string text) {
  for (char& c : text) c = c == '\\' ? platform::kPathSeparator : c;
  return text;
}

// The path after "Source path: " in what extract printed.
std::string PrintedSourcePath(const std::string& out) {
  const std::string label = "Source path: ";
  size_t at = out.find(label);
  if (at == std::string::npos) return "";
  size_t end = out.find('\n', at);
  return out.substr(at + label.size(), end - at - label.size());
}

// Every file below `folder`, as the package spells its path ("maps\a.bin").
std::vector<std::string> PackagePathsBelow(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), folder).generic_u8string();
    for (char& c : path) c = c == '/' ? '\\' : c;
    paths.push_back(path);
  }
  return paths;
}

struct RoundTrip {
  TestTree& tree;
  int step = 0;

  // Builds `source` into a fresh folder; the package's path.
  std::string Build(const std::string& source) {
    const std::string out = "out" + std::to_string(++step);
    tree.AddFolder(out);
    package::BuildOptions options;
    options.outputFolder = tree.Path(out, true);
    package::BuildResult result = testing_support::BuildFromPath(source, options, {1252});
    EXPECT_NE(package::BuildOutcome::kFailed, result.outcome) << result.statusText;
    return options.outputFolder + result.packageFileName;
  }

  // build, extract --item, build the printed path, compare; then diff
  // before and after one edit. `selected` is below the tree.
  void Check(const std::string& selected, unsigned seed) {
    const std::string first = Build(tree.Path(selected));
    const std::string target = "item" + std::to_string(step);
    VerbOutput extracted = RunVerb(RunExtract, {"--item", "--code-page", "1252", first, tree.Path(target)});
    ASSERT_EQ(kExitOk, extracted.exitCode) << extracted.err;
    const std::string printed = PrintedSourcePath(extracted.out);
    ASSERT_FALSE(printed.empty()) << extracted.out;
    EXPECT_EQ(0u, printed.find(tree.Path(target))) << printed;
    testing_support::BackDate(fs::u8path(tree.Path(target)));

    const std::string second = Build(printed);
    EXPECT_EQ(fs::u8path(first).filename(), fs::u8path(second).filename());
    EXPECT_EQ(ReadFileBytes(fs::u8path(first)), ReadFileBytes(fs::u8path(second)));

    VerbOutput same = RunVerb(RunDiff, {"--code-page", "1252", first, printed});
    EXPECT_EQ(kExitOk, same.exitCode) << same.out << same.err;

    // One edit, one changed record and nothing else.
    const std::string item = printed.substr(0, printed.find_last_of(platform::kPathSeparator) + 1);
    std::vector<std::string> files = PackagePathsBelow(fs::u8path(item));
    ASSERT_FALSE(files.empty());
    std::mt19937 random(seed);
    const std::string edited = files[random() % files.size()];
    const fs::path editedPath = fs::u8path(item + FromPackagePath(edited));
    std::string bytes = ReadFileBytes(editedPath);
    ASSERT_FALSE(bytes.empty()) << edited;
    const size_t at = random() % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    std::ofstream(editedPath, std::ios::binary | std::ios::trunc) << bytes;
    testing_support::BackDate(editedPath);
    VerbOutput changed = RunVerb(RunDiff, {"--code-page", "1252", first, printed});
    EXPECT_EQ(kExitWarnings, changed.exitCode) << changed.err;
    EXPECT_EQ(
        0u, changed.out.find("changed " + edited + ": first difference at byte " + std::to_string(at) + " ("))
        << changed.out;
    EXPECT_NE(std::string::npos, changed.out.find("differ in 0 header lines and 1 record\n")) << changed.out;
  }
};

// A package whose records a build of the recreated item would leave out
// or write otherwise is refused for --item, with nothing written; plain
// extract writes it and names each such record with why.
TEST(ExtractItem, RecordsARebuildWouldChangeAreRefused) {
  using testing_support::HeaderBytes;
  using testing_support::RecordBytes;
  const std::string header = HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "outing.def", "o");
  struct Case {
    std::string records, why;
  } const cases[] = {
      {RecordBytes(".", "a", "1"), "record 2 (a): its name \"a\" is one byte long"},
      {RecordBytes("maps\\x\\", "a.txt", "1"),
       "record 2 (maps\\x\\a.txt): its folder \"x\" is one byte long"},
      {RecordBytes(".", ".quorvelignore", "*.tmp\n"),
       "record 2 (.quorvelignore): it is the item's ignore file"},
      {RecordBytes(".", ".QuorvelIGNORE", "*.tmp\n"),
       "record 2 (.QuorvelIGNORE): it is the item's ignore file"},
      {RecordBytes("Sub\\", "a.txt", "1") + RecordBytes("x1\\", "b.txt", "2") +
           RecordBytes("sub\\", "c.txt", "3"),
       "record 4 (sub\\c.txt): its folder \"sub\" differs only in letter case from the folder of record 2"},
      {RecordBytes("maps\\Deep\\", "a.txt", "1") + RecordBytes("maps\\deep\\", "b.txt", "2"),
       "record 3 (maps\\deep\\b.txt): its folder \"maps\\deep\" differs only in letter case"},
  };
  TestTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tree.AddFile("p.dat", header + c.records);
    VerbOutput item =
        RunVerb(RunExtract, {"--item", "--code-page", "1252", tree.Path("p.dat"), tree.Path("item")});
    EXPECT_EQ(kExitFailed, item.exitCode);
    EXPECT_NE(std::string::npos, item.err.find(c.why)) << item.err;
    EXPECT_FALSE(fs::exists(tree.Path("item")));
    VerbOutput plain = RunVerb(RunExtract, {"--code-page", "1252", tree.Path("p.dat"), tree.Path("plain")});
    EXPECT_EQ(kExitOk, plain.exitCode) << plain.err;
    EXPECT_NE(std::string::npos, plain.err.find(c.why)) << plain.err;
    testing_support::RemoveTree(tree.Path("plain"));
  }
}

// A package with no records, or without the file its header names (the
// build leaves an empty file out), still recreates the item folder and
// the selected file, empty: the printed source path builds the same bytes.
TEST(ExtractItem, ItemFolderAndEmptySelectedFileAreMadeWhenThePackageLacksThem) {
  using testing_support::HeaderBytes;
  using testing_support::RecordBytes;
  struct Case {
    std::string package, bytes, selected;  // selected: below the target
  } const cases[] = {
      {"outing_Lake.dat", HeaderBytes("outing.def", "outings/Lake"), "outings/Lake/outing.def"},
      {"fish_Pike.dat", HeaderBytes("pike.def", "fish/Pike") + RecordBytes("maps\\", "a.bin", "a"),
       "fish/Pike/pike.def"},
      {"combo_Mix.dat", HeaderBytes("readme.txt", "."), "combo/Mix/readme.txt"},
  };
  TestTree tree;
  RoundTrip trip{tree};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    tree.AddFile(c.package, c.bytes);
    const std::string target = "item-" + c.package;
    VerbOutput extracted =
        RunVerb(RunExtract, {"--item", "--code-page", "1252", tree.Path(c.package), tree.Path(target)});
    ASSERT_EQ(kExitOk, extracted.exitCode) << extracted.err;
    const std::string printed = PrintedSourcePath(extracted.out);
    EXPECT_EQ(tree.Path(target + "/" + c.selected), printed);
    EXPECT_NE(std::string::npos,
              extracted.out.find("\nThe selected file, which the package does not hold, was made empty\n"))
        << extracted.out;
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(printed)));
    EXPECT_EQ("", ReadFileBytes(fs::u8path(printed)));
    EXPECT_EQ(c.bytes, ReadFileBytes(fs::u8path(trip.Build(printed))));
    // Again: the empty file is there now and is left alone.
    VerbOutput again =
        RunVerb(RunExtract, {"--item", "--code-page", "1252", tree.Path(c.package), tree.Path(target)});
    EXPECT_EQ(kExitWarnings, again.exitCode) << again.err;
  }
  // A build of a sound packs its file or fails: a sound package without
  // one comes from no build.
  tree.AddFile("sound_bell.dat", HeaderBytes("bell.ogg", "sound"));
  VerbOutput sound = RunVerb(RunExtract, {"--item", tree.Path("sound_bell.dat"), tree.Path("sound")});
  EXPECT_EQ(kExitFailed, sound.exitCode);
  EXPECT_NE(std::string::npos, sound.err.find("a sound package that holds no file")) << sound.err;
  EXPECT_FALSE(fs::exists(tree.Path("sound")));
}

// A selected file, a sibling and a file in a sub-folder for every row of
// the kinds table, a path that ends in its separator, a sound chosen by
// its extension in any category, and an outing chosen by outing.def under
// another category.
TEST(ExtractItem, EveryKindRoundTripsToTheSameBytes) {
  const char* const sources[] = {"c/outings/Lake Trip/notes.txt",
                                 "c/food/Picnic/outing.def",
                                 "c/fish/Pike/x.txt",
                                 "c/misc/Carp/fish.def",
                                 "c/sound/Chimes/bell.ogg",
                                 "c/fx/Bells/ding.WAV",
                                 "c/fx/Bells/a.b.mp3",
                                 "c/food/Pie/recipe.txt",
                                 "c/misc/My Pack/readme.txt",
                                 "c/outings/Empty Name/",
                                 "c/stuff/Thing/",
                                 "c/Sound/Caf\xC3\xA9/.mp3"};
  TestTree tree;
  RoundTrip trip{tree};
  unsigned seed = 1;
  for (std::string source : sources) {
    SCOPED_TRACE(source);
    const bool folderEnds = source.back() == '/';
    const std::string folder = source.substr(0, source.find_last_of('/'));
    if (!folderEnds) tree.AddFile(source, "selected " + source);
    tree.AddFile(folder + "/sibling.txt", "sib");
    tree.AddFile(folder + "/deeper/inner.txt", "in");
    trip.Check(source, seed++);
  }
}

// The same over random items of the folder kinds.
TEST(ExtractItem, RandomItemsRoundTripToTheSameBytes) {
  const char* const items[] = {"c/outings/R", "c/fish/R", "c/food/R", "c/misc/R"};
  TestTree tree;
  RoundTrip trip{tree};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const std::string item = std::string(items[seed % 4]) + std::to_string(seed);
    SCOPED_TRACE(item + " from seed " + std::to_string(seed));
    if (tree.AddRandomTree(item, seed) == 0) tree.AddFile(item + "/only.txt", "only");
    tree.AddFile(item + "/sel.def", "selected");
    trip.Check(item + "/sel.def", seed);
  }
}

TEST(ExtractItem, JsonReportsTheSourcePathToRebuildWith) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "def");
  tree.AddFolder("out");
  package::BuildOptions options;
  options.outputFolder = tree.Path("out", true);
  ASSERT_EQ(package::BuildOutcome::kComplete,
            testing_support::BuildFromPath(tree.Path("c/outings/Lake/outing.def"), options).outcome);
  VerbOutput json =
      RunVerb(RunExtract, {"--item", "--json", tree.Path("out/outing_Lake.dat"), tree.Path("x")});
  ASSERT_EQ(kExitOk, json.exitCode) << json.err;
  Json document = Json::parse(json.out);
  EXPECT_EQ(tree.Path("x/outings/Lake/outing.def"), document["sourcePath"]);
  EXPECT_EQ(1, document["filesWritten"]);
  EXPECT_TRUE(document["error"].is_null());

  // Without --item there is no source path; a refusal is in "error".
  VerbOutput plain = RunVerb(RunExtract, {"--json", tree.Path("out/outing_Lake.dat"), tree.Path("y")});
  EXPECT_TRUE(Json::parse(plain.out)["sourcePath"].is_null());
  std::ofstream(fs::u8path(tree.Path("out/bad.dat")), std::ios::binary) << "msg\nx\nnowhere/Lake\nsd\n";
  VerbOutput refused = RunVerb(RunExtract, {"--item", "--json", tree.Path("out/bad.dat"), tree.Path("z")});
  EXPECT_EQ(kExitFailed, refused.exitCode);
  EXPECT_NE(std::string::npos, Json::parse(refused.out)["error"].get<std::string>().find("nowhere/Lake"))
      << refused.out;
}

// A package written elsewhere, its records in another order, rebuilds with
// the same header and records in package order; diff names the order and
// nothing else, and after an edit the edited record besides.
TEST(ExtractItem, RecordsInAnotherOrderRebuildInPackageOrder) {
  using testing_support::HeaderBytes;
  using testing_support::RecordBytes;
  TestTree tree;
  const std::string header = HeaderBytes("outing.def", "outings/Lake");
  const std::string a = RecordBytes(".", "a.txt", "aa"), b = RecordBytes("maps\\", "b.bin", "bbb"),
                    def = RecordBytes(".", "outing.def", "def");
  tree.AddFolder("elsewhere");
  const std::string shuffled = tree.Path("elsewhere/outing_Lake.dat");
  std::ofstream(fs::u8path(shuffled), std::ios::binary) << header + def + b + a;

  VerbOutput extracted = RunVerb(RunExtract, {"--item", shuffled, tree.Path("x")});
  ASSERT_EQ(kExitOk, extracted.exitCode) << extracted.err;
  const std::string printed = PrintedSourcePath(extracted.out);
  testing_support::BackDate(fs::u8path(tree.Path("x")));
  tree.AddFolder("out");
  package::BuildOptions options;
  options.outputFolder = tree.Path("out", true);
  ASSERT_EQ(package::BuildOutcome::kComplete,
            testing_support::BuildFromPath(printed, options, {1252}).outcome);
  EXPECT_EQ(header + a + b + def, ReadFileBytes(fs::u8path(tree.Path("out/outing_Lake.dat"))));

  const std::string summary =
      "Different: " + shuffled + " and a build of " + printed + " differ in 0 header lines and ";
  const std::string order =
      "order: the package holds its records in another order than a build writes them\n";
  VerbOutput same = RunVerb(RunDiff, {"--code-page", "1252", shuffled, printed});
  EXPECT_EQ(kExitWarnings, same.exitCode) << same.err;
  EXPECT_EQ(order + summary + "0 records, and in the order of the records\n", same.out);

  std::ofstream(fs::u8path(tree.Path("x/outings/Lake/maps/b.bin")), std::ios::binary) << "bXb";
  testing_support::BackDate(fs::u8path(tree.Path("x/outings/Lake/maps/b.bin")));
  VerbOutput edited = RunVerb(RunDiff, {"--code-page", "1252", shuffled, printed});
  EXPECT_EQ("changed maps\\b.bin: first difference at byte 1 (3 bytes in the package, 3 built)\n" + order +
                summary + "1 record, and in the order of the records\n",
            edited.out);
  VerbOutput json = RunVerb(RunDiff, {"--json", "--code-page", "1252", shuffled, printed});
  Json document = Json::parse(json.out);
  EXPECT_EQ(true, document["orderDiffers"]);
  EXPECT_EQ(2u, document["differences"].size());
  EXPECT_EQ("order", document["differences"][1]["change"]);
}

// Where extract --item puts an item, and the headers no build writes.
TEST(ExtractItem, LayoutFollowsTheHeaderOrRefusesIt) {
  struct Case {
    std::string fileName, contentPath, package;
    std::string category, item;  // empty category: refused, `item` in the fault
  };
  const Case cases[] = {
      {"outing.def", "outings/Lake Trip", "p.dat", "outings", "Lake Trip"},
      {"", "fish/Pike", "p.dat", "fish", "Pike"},
      {"x.txt", "food/Pie", "p.dat", "food", "Pie"},
      {"readme.txt", ".", "dir/combo_My Pack.dat", "combo", "My Pack"},
      {"readme.txt", ".", "COMBO_x.DAT", "combo", "x"},
      {"bell.ogg", "sound", "p.dat", "sound", "bell"},
      {".mp3", "sound", "p.dat", "sound", "sound"},  // no stem to name the folder
      {"readme.txt", ".", "renamed.dat", "", "combo_<item>.dat"},
      {"readme.txt", ".", "combo_.dat", "", "combo_<item>.dat"},
      {"x.txt", "outings/a.", "p.dat", "", "ends in a dot"},
      {"x.txt", "songs/Lake", "p.dat", "", "none a build writes"},
      {"x.txt", "Outings/Lake", "p.dat", "", "none a build writes"},
      {"CON", "outings/Lake", "p.dat", "", "device"},
      {"outing.def", "fish/Pike", "p.dat", "", "of the kind outing"},
      {"x.wav", "food/Pie", "p.dat", "", "of the kind sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName + " | " + c.contentPath + " | " + c.package);
    package::ItemLayout layout;
    std::string fault;
    bool planned = package::ItemLayoutFor(c.fileName, c.contentPath, c.package, &layout, &fault);
    if (c.category.empty()) {
      EXPECT_FALSE(planned);
      EXPECT_NE(std::string::npos, fault.find(c.item)) << fault;
      continue;
    }
    ASSERT_TRUE(planned) << fault;
    EXPECT_EQ(c.category, layout.categoryFolder);
    EXPECT_EQ(c.item, layout.itemFolder);
    EXPECT_EQ(c.fileName, layout.fileName);
  }
}

}  // namespace
}  // namespace cli
