/*
 * Checks listing a folder, looking up one path and listing bare names against real files, folders
 * and links that each test makes in a TestTree of its own. Tests that need only names, types and
 * sizes go through List, which copies the entries out; tests that open or probe files keep the
 * FolderListing itself alive, since its entries are views into it. Listing order is up to the file
 * system, so results are found by name, put in a map or sorted before they are compared. What a
 * platform cannot do, such as making links, leads to a skip rather than a failure.
 */
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_paths.h"
#include "platform/source_file.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace platform {
namespace {

using testing_support::TestTree;

const bool kOnWindows = kPathSeparator == '\\';

// ASSERT_TRUE returns without a value and so cannot stand in a function that returns one.
// EXPECT_TRUE records the failure instead, and the page is returned either way.
CodePage OpenCodePage(unsigned number) {
  CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open(number, &error)) << error;
  return page;
}

// Owns its strings, unlike FolderEntry, so that it outlives the listing it was copied from.
struct Listed {
  std::string name, packageName;
  bool nameConverts;
  EntryType type;
  uint64_t size;
};

std::vector<Listed> List(const std::string& folder, unsigned codePage = 1252) {
  CodePage page = OpenCodePage(codePage);
  FolderListing listing;
  std::string error;
  std::vector<Listed> entries;
  // A folder that cannot be listed fails the test but gives an empty vector, so a caller checks
  // the size before it indexes.
  if (!listing.Open(folder, page, &error)) {
    ADD_FAILURE() << folder << ": " << error;
    return entries;
  }
  for (const FolderEntry& entry : listing.entries()) {
    entries.push_back({std::string(entry.name), std::string(entry.packageName), entry.nameConverts,
                       entry.type, entry.size});
  }
  // Open also returns true when reading the entries broke off midway; without this check a partial
  // listing would pass for a whole one.
  EXPECT_FALSE(listing.failed()) << folder;
  return entries;
}

// The pointer leads into `entries`, so it holds only while that vector lives unchanged; null when
// no entry has the name.
const Listed* Find(const std::vector<Listed>& entries, const std::string& name) {
  for (const Listed& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// ---- Names ---------------------------------------------------------------

// A name outside the code page is listed as it is stored, marked as not
// converting, and its file is opened by that name: never by the best-fit
// name of another file.
TEST(FolderListing, NameOutsideTheCodePageKeepsItsOwnFile) {
  TestTree tree;
  // The UTF-8 bytes of U+0141, a letter that code page 1252 lacks and that a best-fit conversion
  // would turn into a plain L. Both files hold eight bytes, so their sizes could not show a
  // mix-up; only the contents can.
  const std::string stroke = "\xC5\x81odz.txt";
  tree.AddFile(stroke, "STROKE-L");
  tree.AddFile("Lodz.txt", "plain-L!");

  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(listing.Open(tree.Path("", true), page, &error)) << error;
  // Keyed by stored name, so the comparison at the end needs no listing order and also shows a
  // missing or surplus entry.
  std::map<std::string, std::string> contents;
  for (const FolderEntry& entry : listing.entries()) {
    const std::string name(entry.name);
    EXPECT_EQ(name != stroke, entry.nameConverts) << name;
    // packageName means something only for a name that converts; this one is plain ASCII and so
    // comes out unchanged.
    if (entry.nameConverts) {
      EXPECT_EQ(name, entry.packageName);
    }
    SourceFile file;
    ASSERT_TRUE(listing.OpenFile(entry, tree.Path(name), &file, &error)) << name << ": " << error;
    std::string data(static_cast<size_t>(file.size()), '\0');
    ASSERT_TRUE(file.ReadAll(&data[0], &error)) << name << ": " << error;
    contents[name] = data;
  }
  EXPECT_EQ((std::map<std::string, std::string>{{"Lodz.txt", "plain-L!"}, {stroke, "STROKE-L"}}), contents);
}

// Linux names are bytes; one that is no UTF-8 is listed byte for byte and
// can still be opened, though it never converts.
TEST(FolderListing, NameThatIsNoUtf8IsListedAsStored) {
  if (kOnWindows) GTEST_SKIP() << "Windows names are UTF-16, always convertible to UTF-8";
  TestTree tree;
  // In UTF-8 the byte E9 opens a three-byte sequence, but the dot after it is no continuation
  // byte, so the name is malformed.
  const std::string name = "caf\xE9.txt";  // Latin-1, not UTF-8
  {
    std::ofstream out(tree.Path(name), std::ios::binary);
    out << "latin";
  }
  std::vector<Listed> entries = List(tree.Path("", true));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(name, entries[0].name);
  EXPECT_FALSE(entries[0].nameConverts);
  SourceFile file;
  std::string error;
  // The listing is gone once List returns, so the file is opened by its full path, not through
  // OpenFile.
  ASSERT_TRUE(file.Open(tree.Path(name), &error)) << error;
  EXPECT_EQ(5u, file.size());
}

// ---- Entry types ---------------------------------------------------------

TEST(FolderListing, TellsFilesFoldersAndLinks) {
  TestTree tree;
  tree.AddFile("item/data.txt", "12345");
  tree.AddFolder("item/maps");
  tree.AddFile("outside/secret.txt", "secret");
  // True only when all three links were made. If one fails, those after it are not tried, and the
  // cases that need links are passed over.
  const bool links =
      testing_support::MakeSymbolicLink(tree.Path("outside"), tree.Path("item/out")) &&
      testing_support::MakeSymbolicLink("..", tree.Path("item/up")) &&
      testing_support::MakeSymbolicLink(tree.Path("item/data.txt"), tree.Path("item/same.txt"));

  std::vector<Listed> entries = List(tree.Path("item", true));
  // A size is expected for files alone; folders and folder links list 0. For same.txt it is the 5
  // bytes of data.txt, not the length of the link itself.
  struct Case {
    const char* name;
    EntryType type;
    uint64_t size;
    bool needsLinks;
  } const cases[] = {
      {"data.txt", EntryType::kFile, 5, false}, {"maps", EntryType::kFolder, 0, false},
      {"out", EntryType::kFolderLink, 0, true},  // a folder outside the item
      {"up", EntryType::kFolderLink, 0, true},   // the folder above: a loop
      {"same.txt", EntryType::kFile, 5, true},   // a link to a file packs the file
  };
  for (const Case& c : cases) {
    if (c.needsLinks && !links) continue;
    const Listed* e = Find(entries, c.name);
    ASSERT_NE(nullptr, e) << c.name;
    EXPECT_EQ(c.type, e->type) << c.name;
    EXPECT_EQ(c.size, e->size) << c.name;
  }
  if (!links) GTEST_SKIP() << "no symbolic links here; files and folders checked";
}

TEST(FolderListing, IdentityIsTheListedFolders) {
  TestTree tree;
  tree.AddFile("item/a.txt", "a");
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(listing.Open(tree.Path("item", true), page, &error)) << error;
  FileIdentity folder, file;
  // Both identities are read by path, apart from the listing. The second must differ, or a
  // comparison that finds everything equal would pass.
  ASSERT_TRUE(IdentifyFile(tree.Path("item"), &folder));
  ASSERT_TRUE(IdentifyFile(tree.Path("item/a.txt"), &file));
  EXPECT_EQ(folder, listing.identity());
  EXPECT_NE(file, listing.identity());
}

// A look without reading must find what opening finds: the same file by
// identity and size, through a link too, and the same fault for a file
// gone since the listing.
TEST(FolderListing, ProbeFindsWhatOpeningFinds) {
  TestTree tree;
  tree.AddFile("item/data.txt", "12345");
  tree.AddFile("item/gone.txt", "soon gone");
  const bool link = testing_support::MakeSymbolicLink(tree.Path("item/data.txt"), tree.Path("item/same.txt"));
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(listing.Open(tree.Path("item", true), page, &error)) << error;
  // Removed after Open, so the entry is still listed although its file is gone, and both calls
  // below have to discover that for themselves.
  std::filesystem::remove(tree.root() / "item" / "gone.txt");
  FileIdentity data;
  ASSERT_TRUE(IdentifyFile(tree.Path("item/data.txt"), &data));
  for (const FolderEntry& entry : listing.entries()) {
    const std::string name(entry.name);
    const std::string path = tree.Path("item/" + name);
    SourceFile file;
    std::string openError, probeError;
    FileProbe probe;
    const bool opened = listing.OpenFile(entry, path, &file, &openError);
    // Both calls must agree on success before their results are compared; each has its own error
    // string so that the texts can be compared too.
    ASSERT_EQ(opened, listing.ProbeFile(entry, path, &probe, &probeError)) << name;
    if (name == "gone.txt") {
      EXPECT_FALSE(opened);
      EXPECT_EQ(openError, probeError);
      continue;
    }
    ASSERT_TRUE(opened) << name << ": " << openError;
    EXPECT_EQ(file.identity(), probe.identity) << name;
    // Holds for same.txt as well: a link to a file carries the identity of the file it leads to.
    EXPECT_EQ(data, probe.identity) << name;
    EXPECT_EQ(5u, probe.size) << name;
  }
  if (!link) GTEST_SKIP() << "no symbolic links here; the file itself checked";
}

// An open refused for want of a free descriptor, though reading is
// allowed: the look without reading refuses it too exactly where the
// platform says it opens files.
TEST(FolderListing, ProbeOpensFilesSaysWhetherAnOpenRefusalShows) {
  TestTree tree;
  tree.AddFile("item/data.txt", "12345");
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  // Listed before the limit is lowered, so the folder itself is already open and only the file
  // lacks a descriptor.
  ASSERT_TRUE(listing.Open(tree.Path("item", true), page, &error)) << error;
  ASSERT_EQ(1u, listing.entries().size());
  const FolderEntry& entry = listing.entries()[0];
  const std::string path = tree.Path("item/data.txt");
  SourceFile file;
  FileProbe probe;
  std::string openError, probeError;
  bool opened = false, probed = false;
  {
    // The block ends the life of `limit` before the expectations run.
    auto limit = testing_support::AllowNoMoreOpenFiles();
    if (!limit) GTEST_SKIP() << "no limit on open files to lower here";
    opened = listing.OpenFile(entry, path, &file, &openError);
    probed = listing.ProbeFile(entry, path, &probe, &probeError);
  }
  EXPECT_FALSE(opened);
  // With the POSIX listing ProbeOpensFiles is false, and the probe succeeds because asking for
  // access takes no descriptor. Where it is true, the probe must fail with the same text as the
  // open.
  EXPECT_EQ(FolderListing::ProbeOpensFiles(), !probed);
  if (!probed) {
    EXPECT_EQ(openError, probeError);
  }
}

// A folder named as a device is listed as the folder it is, without a
// problem: opening it by that name would reach the device.
TEST(FolderListing, FolderNamedAsADeviceIsAFolder) {
  TestTree tree;
  tree.AddFolder("item");
  for (const char* device : {"nul", "COM1", "CON", "CONIN$"}) {
    ASSERT_TRUE(testing_support::MakeFolderNamedAsStored(tree.Path("item/" + std::string(device))));
  }
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(listing.Open(tree.Path("item", true), page, &error)) << error;
  ASSERT_EQ(4u, listing.entries().size());
  for (const FolderEntry& entry : listing.entries()) {
    // EXPECT rather than ASSERT, so that a wrong type still lets the loop finish and the folders
    // be removed below.
    EXPECT_EQ(EntryType::kFolder, entry.type) << entry.name << ": " << entry.problem;
    EXPECT_EQ("", entry.problem) << entry.name;
  }
  for (const char* device : {"nul", "COM1", "CON", "CONIN$"})
    EXPECT_TRUE(testing_support::RemoveFolderNamedAsStored(tree.Path("item/" + std::string(device))))
        << device;
}

TEST(FolderListing, MissingFolderIsAnError) {
  TestTree tree;
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  // Calls Open directly, because List would record the expected refusal as a failure.
  EXPECT_FALSE(listing.Open(tree.Path("missing", true), page, &error));
  EXPECT_FALSE(error.empty());
}

TEST(LookUpEntry, GivesTheStoredNameAndDoesNotFollowAFolderLink) {
  TestTree tree;
  tree.AddFile("item/Readme.TXT", "hello");
  FolderEntry entry;
  std::string storedName, error;
  ASSERT_TRUE(LookUpEntry(tree.Path("item/Readme.TXT"), &entry, &storedName, &error)) << error;
  EXPECT_EQ("Readme.TXT", storedName);
  // The same address, not just equal text: entry.name is a view into storedName, which must
  // therefore outlive the entry and stay unchanged.
  EXPECT_EQ(storedName.data(), entry.name.data());
  EXPECT_EQ(EntryType::kFile, entry.type);
  EXPECT_EQ(5u, entry.size);

  EXPECT_FALSE(LookUpEntry(tree.Path("item/missing.txt"), &entry, &storedName, &error));
  EXPECT_FALSE(error.empty());

  if (!testing_support::MakeSymbolicLink("..", tree.Path("item/up")))
    GTEST_SKIP() << "no symbolic links here";
  // The link leads from item to the folder above, so a look-up that followed it silently would
  // report kFolder.
  ASSERT_TRUE(LookUpEntry(tree.Path("item/up"), &entry, &storedName, &error)) << error;
  EXPECT_EQ(EntryType::kFolderLink, entry.type);
}

TEST(LookUpEntry, FindsTheStoredLetterCaseWhereNamesIgnoreIt) {
  TestTree tree;
  tree.AddFile("Readme.TXT", "hello");
  FolderEntry entry;
  std::string storedName, error;
  // No file was made under this spelling, so a failed look-up means that the file system tells
  // letter case apart and there is nothing to compare.
  if (!LookUpEntry(tree.Path("README.txt"), &entry, &storedName, &error)) {
    GTEST_SKIP() << "names here are case-sensitive";
  }
  EXPECT_EQ("Readme.TXT", storedName);
}

TEST(ListNames, GivesEveryEntryButDotAndDotDot) {
  TestTree tree;
  tree.AddFile("b.txt", "b");
  tree.AddFolder("a");
  std::vector<std::string> names;
  ASSERT_TRUE(ListNames(tree.Path("", true), &names));
  // ListNames promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a", "b.txt"}), names);
  EXPECT_FALSE(ListNames(tree.Path("missing", true), &names));
}

}  // namespace
}  // namespace platform
