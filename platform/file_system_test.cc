/*
 * Runs the platform's file operations against real files in a TestTree and compares what they
 * report with what was written there. A listing is opened first and its entries then open or probe
 * files; a source file is opened, then read or appended, then asked whether it changed; a
 * temporary file is created, then committed, discarded or left to a clean-up. Small helpers write
 * and look at files through the C++ library, apart from the code under test. The same tests serve
 * both platforms: kOnWindows picks the expected value where they differ, and a test that finds no
 * links or FIFOs skips what needs them.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TestTree;

// Told from the library's own separator instead of a preprocessor macro, so the branches for both
// platforms are compiled everywhere.
const bool kOnWindows = kPathSeparator == '\\';

// Paths here are UTF-8 on every platform; the C++ library's narrow paths
// are not (the ANSI code page on Windows).
fs::path Native(const std::string& utf8) { return fs::u8path(utf8); }

// Replaces whatever the file held. The ASSERT leaves this helper alone, so after a failed write
// the calling test is marked as failed but runs on.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

void AppendToFile(const std::string& path, const std::string& content) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::app);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Looks at the name itself without following a link, so a link that leads nowhere still counts as
// existing. The error code keeps a missing path from throwing.
bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(Native(path), ignored));
}

// Uses EXPECT because ASSERT needs a function that returns void; the page is handed back even when
// opening it failed.
CodePage OpenCodePage(unsigned number) {
  CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open(number, &error)) << error;
  return page;
}

// Owns copies of the strings. A FolderEntry holds views into its listing, and the listing in List
// ends when that function returns.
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
  if (!listing.Open(folder, page, &error)) {
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded by hand
    // and the caller gets an empty list.
    ADD_FAILURE() << folder << ": " << error;
    return entries;
  }
  for (const FolderEntry& entry : listing.entries()) {
    entries.push_back({std::string(entry.name), std::string(entry.packageName), entry.nameConverts,
                       entry.type, entry.size});
  }
  // Open can return true although reading the entries broke off partway; failed() is what tells a
  // cut-short listing from a full one.
  EXPECT_FALSE(listing.failed()) << folder;
  return entries;
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged;
// nullptr means no entry has the name.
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
  // The two bytes are U+0141, an L with a stroke, which code page 1252 lacks. Its nearest plain
  // letter would turn the name into "Lodz.txt", the other file here. Both contents are eight bytes
  // long, so a mix-up shows in the bytes and not in the size.
  const std::string stroke = "\xC5\x81odz.txt";
  WriteFile(tree.Path(stroke), "STROKE-L");
  WriteFile(tree.Path("Lodz.txt"), "plain-L!");

  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
  ASSERT_TRUE(listing.Open(tree.Path("", true), page, &error)) << error;
  std::map<std::string, std::string> contents;
  for (const FolderEntry& entry : listing.entries()) {
    const std::string name(entry.name);
    EXPECT_EQ(name != stroke, entry.nameConverts) << name;
    if (entry.nameConverts) {
      EXPECT_EQ(name, entry.packageName);
    }
    SourceFile file;
    ASSERT_TRUE(listing.OpenFile(entry, tree.Path(name), &file, &error)) << name << ": " << error;
    // ReadAll is given no buffer length and writes up to size() bytes, so the buffer must have
    // that size beforehand.
    std::string data(static_cast<size_t>(file.size()), '\0');
    ASSERT_TRUE(file.ReadAll(&data[0], &error)) << name << ": " << error;
    contents[name] = data;
  }
  // Comparing whole maps also catches a name that was not listed at all, which the checks inside
  // the loop would pass over.
  EXPECT_EQ((std::map<std::string, std::string>{{"Lodz.txt", "plain-L!"}, {stroke, "STROKE-L"}}), contents);
}

// Linux names are bytes; one that is no UTF-8 is listed byte for byte and
// can still be opened, though it never converts.
TEST(FolderListing, NameThatIsNoUtf8IsListedAsStored) {
  if (kOnWindows) GTEST_SKIP() << "Windows names are UTF-16, always convertible to UTF-8";
  TestTree tree;
  const std::string name = "caf\xE9.txt";  // Latin-1, not UTF-8
  {
    // The braces close the stream, so the five bytes are in the file before it is listed and
    // measured.
    std::ofstream out(tree.Path(name), std::ios::binary);
    out << "latin";
  }
  std::vector<Listed> entries = List(tree.Path("", true));
  // A single entry also shows that "." and ".." are left out.
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(name, entries[0].name);
  EXPECT_FALSE(entries[0].nameConverts);
  SourceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tree.Path(name), &error)) << error;
  EXPECT_EQ(5u, file.size());
}

// ---- Entry types ---------------------------------------------------------

TEST(FolderListing, TellsFilesFoldersAndLinks) {
  TestTree tree;
  tree.AddFile("item/data.txt", "12345");
  tree.AddFolder("item/maps");
  tree.AddFile("outside/secret.txt", "secret");
  // True only if all three links were made: the chain stops at the first failure, and then every
  // case that needs a link is passed over.
  const bool links =
      testing_support::MakeSymbolicLink(tree.Path("outside"), tree.Path("item/out")) &&
      testing_support::MakeSymbolicLink("..", tree.Path("item/up")) &&
      testing_support::MakeSymbolicLink(tree.Path("item/data.txt"), tree.Path("item/same.txt"));

  std::vector<Listed> entries = List(tree.Path("item", true));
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
    // Must be an ASSERT, since the next lines read through the pointer.
    ASSERT_NE(nullptr, e) << c.name;
    EXPECT_EQ(c.type, e->type) << c.name;
    EXPECT_EQ(c.size, e->size) << c.name;
  }
  // GTEST_SKIP leaves the test, so it stands after the checks that need no links.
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
  ASSERT_TRUE(IdentifyFile(tree.Path("item"), &folder));
  ASSERT_TRUE(IdentifyFile(tree.Path("item/a.txt"), &file));
  EXPECT_EQ(folder, listing.identity());
  // A file in the same folder shares its device, so this fails if the identity is taken from the
  // device alone.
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
  // Removed after the listing, which still has the entry. On POSIX the probe answers from the
  // listed status, but it first asks whether the file can be read, and that is where the missing
  // file shows, with the same text that opening gives.
  fs::remove(Native(tree.Path("item/gone.txt")));
  FileIdentity data;
  ASSERT_TRUE(IdentifyFile(tree.Path("item/data.txt"), &data));
  for (const FolderEntry& entry : listing.entries()) {
    const std::string name(entry.name);
    const std::string path = tree.Path("item/" + name);
    SourceFile file;
    std::string openError, probeError;
    FileProbe probe;
    const bool opened = listing.OpenFile(entry, path, &file, &openError);
    ASSERT_EQ(opened, listing.ProbeFile(entry, path, &probe, &probeError)) << name;
    if (name == "gone.txt") {
      EXPECT_FALSE(opened);
      EXPECT_EQ(openError, probeError);
      continue;
    }
    ASSERT_TRUE(opened) << name << ": " << openError;
    EXPECT_EQ(file.identity(), probe.identity) << name;
    // Holds for "data.txt" and for the link "same.txt": the listing keeps the identity of the file
    // a link leads to, not that of the link.
    EXPECT_EQ(data, probe.identity) << name;
    EXPECT_EQ(5u, probe.size) << name;
  }
  if (!link) GTEST_SKIP() << "no symbolic links here; the file itself checked";
}

TEST(FolderListing, MissingFolderIsAnError) {
  TestTree tree;
  CodePage page = OpenCodePage(1252);
  FolderListing listing;
  std::string error;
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
  // Compares addresses, not text: the entry's name is a view into storedName, so the caller must
  // keep that string alive and unchanged for as long as it uses the entry.
  EXPECT_EQ(storedName.data(), entry.name.data());
  EXPECT_EQ(EntryType::kFile, entry.type);
  EXPECT_EQ(5u, entry.size);

  EXPECT_FALSE(LookUpEntry(tree.Path("item/missing.txt"), &entry, &storedName, &error));
  EXPECT_FALSE(error.empty());

  if (!testing_support::MakeSymbolicLink("..", tree.Path("item/up")))
    GTEST_SKIP() << "no symbolic links here";
  // The target ".." is resolved from the folder the link lies in, so "item/up" leads to the top of
  // the tree, a folder.
  ASSERT_TRUE(LookUpEntry(tree.Path("item/up"), &entry, &storedName, &error)) << error;
  EXPECT_EQ(EntryType::kFolderLink, entry.type);
}

TEST(LookUpEntry, FindsTheStoredLetterCaseWhereNamesIgnoreIt) {
  TestTree tree;
  tree.AddFile("Readme.TXT", "hello");
  FolderEntry entry;
  std::string storedName, error;
  // The name asked for differs from the stored one in letter case alone. Where case matters no
  // such file exists, and the failed lookup ends the test as skipped.
  if (!LookUpEntry(tree.Path("README.txt"), &entry, &storedName, &error)) {
    GTEST_SKIP() << "names here are case-sensitive";
  }
  EXPECT_EQ("Readme.TXT", storedName);
}

// ---- Paths ---------------------------------------------------------------

TEST(Paths, LengthCountsWhatThePlatformCounts) {
  // Each path carries both counts, and the platform picks one: the euro sign is one UTF-16 unit on
  // Windows and three bytes on POSIX.
  struct Case {
    const char* path;
    size_t utf16Units, bytes;
  } const cases[] = {
      {"", 0, 0},
      {"C:\\Content\\a.txt", 16, 16},
      {"\xC3\xA9", 1, 2},          // é
      {"\xE2\x82\xAC", 1, 3},      // €
      {"\xF0\x9F\x90\x9F", 2, 4},  // a fish outside the Basic Multilingual Plane: two units
  };
  for (const Case& c : cases) EXPECT_EQ(kOnWindows ? c.utf16Units : c.bytes, PathLength(c.path)) << c.path;
}

TEST(Paths, SeparatorsThePlatformTakes) {
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator(kPathSeparator));
  // On POSIX a backslash is an ordinary character in a name, so taking it for a separator would
  // split such names.
  EXPECT_EQ(kOnWindows, IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
}

// ---- Source files --------------------------------------------------------

TEST(SourceFile, SizeComesFromTheOpenFile) {
  TestTree tree;
  WriteFile(tree.Path("a.txt"), "0123456789");
  SourceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tree.Path("a.txt"), &error)) << error;
  EXPECT_EQ(10u, file.size());
  FileIdentity identity;
  ASSERT_TRUE(IdentifyFile(tree.Path("a.txt"), &identity));
  EXPECT_EQ(identity, file.identity());
  std::string data(10, '\0');
  ASSERT_TRUE(file.ReadAll(&data[0], &error)) << error;
  EXPECT_EQ("0123456789", data);
  // Reading may move the access time, but on POSIX Unchanged compares the size and the
  // modification and status-change times, which reading leaves alone.
  EXPECT_TRUE(file.Unchanged());
}

// A file written to while it is open no longer matches what was measured:
// ReadAll refuses a file that gives fewer bytes, Unchanged tells every change.
TEST(SourceFile, FileChangedAfterOpeningIsNoticed) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. After growing to 14
    // bytes the file still gives the 10 that were measured, so ReadAll succeeds; after shrinking
    // it gives 2 of 10 and ReadAll fails; with the size kept, the times are what give the change
    // away.
    void (*change)(const std::string& path);
    bool readAllSucceeds;
  } const cases[] = {
      {"grew", [](const std::string& p) { AppendToFile(p, "more"); }, true},
      {"shrank", [](const std::string& p) { WriteFile(p, "01"); }, false},
      {"same size, other bytes", [](const std::string& p) { WriteFile(p, "abcdefghij"); }, true},
  };
  for (const Case& c : cases) {
    TestTree tree;
    const std::string path = tree.Path("a.txt");
    WriteFile(path, "0123456789");
    // The later write must get a later time even where the clock is coarse.
    fs::last_write_time(Native(path), fs::last_write_time(Native(path)) - std::chrono::hours(1));
    // Opened only after the time was set back: Open records the times that Unchanged compares with
    // later.
    SourceFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    c.change(path);
    std::string data(10, '\0');
    EXPECT_EQ(c.readAllSucceeds, file.ReadAll(&data[0], &error)) << c.what;
    if (!c.readAllSucceeds) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
    // The size stays the one measured at opening, whatever happens to the file afterwards; callers
    // can rely on it for their buffers.
    EXPECT_EQ(10u, file.size()) << c.what;
    EXPECT_FALSE(file.Unchanged()) << c.what;
  }
}

TEST(SourceFile, AppendsExactlyItsSizeWhereTheStreamIsAt) {
  TestTree tree;
  std::string content(3 << 20, '\0');  // more than one copy chunk
  // The first term alone repeats every 256 bytes. The second shifts it by one every 4,096, so
  // neighbouring blocks differ: byte 0 is 0, while byte 4,096 is 13 * 4,096 + 1, whose low byte is
  // 1.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + (i >> 12));
  WriteFile(tree.Path("big.bin"), content);
  SourceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tree.Path("big.bin"), &error)) << error;

  const std::string target = tree.Path("out.bin");
  std::FILE* stream = std::fopen(target.c_str(), "wb");
  ASSERT_NE(nullptr, stream);
  std::fputs("head", stream);  // still in the stream's buffer
  // AppendTo writes to the descriptor, past the stream's buffer, so it has to flush "head" first
  // or those bytes would land after the content.
  EXPECT_EQ(AppendFailure::kNone, file.AppendTo(stream, &error)) << error;
  uint64_t position = 0;
  ASSERT_TRUE(TellStream(stream, &position, &error)) << error;
  // Four bytes of "head" and 3,145,728 of content make 3,145,732.
  EXPECT_EQ(4 + content.size(), position);
  // Lands behind the content only if the C library has been told where the descriptor now stands.
  std::fputs("tail", stream);
  // Closing writes out the buffered "tail", so it must succeed before the file is read back.
  ASSERT_EQ(0, std::fclose(stream));
  EXPECT_EQ("head" + content + "tail", testing_support::ReadFileBytes(Native(target)));
}

// A build never reads something that is not a file: a device, a FIFO
// (opened without waiting for a writer), a folder.
TEST(SourceFile, RefusesWhatIsNoRegularFile) {
  TestTree tree;
  tree.AddFolder("folder");
  const bool fifo = testing_support::MakeFifo(tree.Path("fifo"));
  // On POSIX both of these can be opened for reading, so the refusal has to come from the check of
  // the file type after opening.
  std::vector<std::string> paths = {kOnWindows ? "NUL" : "/dev/null", tree.Path("folder")};
  // If opening waited for a writer, the test would hang here and not fail, since nobody opens the
  // other end.
  if (fifo) paths.push_back(tree.Path("fifo"));
  for (const std::string& path : paths) {
    SourceFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  if (!fifo) GTEST_SKIP() << "no FIFOs here; a device and a folder checked";
}

TEST(SourceFile, MissingFileIsAnError) {
  TestTree tree;
  SourceFile file;
  std::string error;
  EXPECT_FALSE(file.Open(tree.Path("missing.txt"), &error));
  EXPECT_FALSE(error.empty());
}

// ---- Temporary packages --------------------------------------------------

class TemporaryFileTest : public ::testing::Test {
 protected:
  // Declared before folder_, whose initializer uses it; members are built in the order of their
  // declaration.
  TestTree tree_;
  // Ends in a separator, because the functions under test join folder and name with nothing in
  // between.
  const std::string folder_ = tree_.Path("", true);

  // Creates the temporary file `name` in the tree and writes `content`.
  void Create(TemporaryFile* file, const std::string& name, const char* content) {
    // Starts as true so that the check below proves Create cleared it.
    bool exists = true;
    std::string error;
    // Leaves only this helper, with no stream to write to; callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(file->Create(folder_, name, &exists, &error)) << error;
    EXPECT_FALSE(exists);
    // Short content may stay in the stream's buffer; Commit has to flush it before the package is
    // complete.
    std::fputs(content, file->stream());
  }
  // Hides the free function of the same name, hence the qualified call.
  bool Exists(const std::string& name) const { return platform::Exists(tree_.Path(name)); }
  std::string Read(const std::string& name) const {
    return testing_support::ReadFileBytes(Native(tree_.Path(name)));
  }
};

TEST_F(TemporaryFileTest, HeldFileSurvivesCleanUpAndAbandonedOneGoes) {
  TemporaryFile held;
  ASSERT_NO_FATAL_FAILURE(Create(&held, "quorvel-1-0.tmp", "live data"));
  // What a killed build leaves: a file under a temporary name that no live
  // object holds.
  WriteFile(tree_.Path("quorvel-2-0.tmp"), "half a package");

  // And one that holds what the caller does not take for a leftover.
  WriteFile(tree_.Path("quorvel-3-0.tmp"), "an author's notes");
  std::vector<std::string> heads;
  auto isLeftover = [&heads](std::string_view head) {
    // Makes a copy, because the view points into a buffer that is gone once RemoveAbandonedFile
    // returns.
    heads.emplace_back(head);
    return head.substr(0, 4) == "half";
  };

  // The holder is this same process, yet the lock still counts: on POSIX an flock belongs to the
  // open file, and the clean-up opens the name anew, so its own attempt to lock is refused.
  RemoveAbandonedFile(folder_, "quorvel-1-0.tmp", isLeftover);
  RemoveAbandonedFile(folder_, "quorvel-2-0.tmp", isLeftover);
  RemoveAbandonedFile(folder_, "quorvel-3-0.tmp", isLeftover);
  EXPECT_TRUE(Exists("quorvel-1-0.tmp"));
  EXPECT_FALSE(Exists("quorvel-2-0.tmp"));
  EXPECT_EQ("an author's notes", Read("quorvel-3-0.tmp"));
  // The held file is never read; the others are shown whole.
  EXPECT_EQ((std::vector<std::string>{"half a package", "an author's notes"}), heads);
  // Not merely still visible (Windows shows a file to be deleted until its
  // last handle goes): the build still gets its package.
  std::string error;
  ASSERT_TRUE(held.Commit("outing_Lake.dat", &error)) << error;
  EXPECT_EQ("live data", Read("outing_Lake.dat"));
}

// A name like a temporary package's that is a link: cleaning up never
// takes the file it leads to (wine's DeleteFileW would).
TEST_F(TemporaryFileTest, CleanUpNeverRemovesWhatALinkLeadsTo) {
  WriteFile(tree_.Path("precious.txt"), "an author's file");
  if (!testing_support::MakeSymbolicLink(tree_.Path("precious.txt"), tree_.Path("quorvel-1-0.tmp"))) {
    GTEST_SKIP() << "no symbolic links here";
  }
  // The callback accepts any content, so nothing but the handling of links can keep the file from
  // being removed. On POSIX the open refuses to follow the link.
  RemoveAbandonedFile(folder_, "quorvel-1-0.tmp", [](std::string_view) { return true; });
  EXPECT_EQ("an author's file", Read("precious.txt"));
}

TEST_F(TemporaryFileTest, DiscardRemovesTheFile) {
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "half"));
  file.Discard();
  EXPECT_FALSE(Exists("quorvel-1-0.tmp"));
  // A null stream marks an object that holds no file, which makes the destructor's later Discard
  // do nothing.
  EXPECT_EQ(nullptr, file.stream());
}

TEST_F(TemporaryFileTest, NameTakenIsReportedAsExisting) {
  WriteFile(tree_.Path("quorvel-1-0.tmp"), "someone's");
  TemporaryFile file;
  // Starts as false, so Create itself must set it. The flag tells a taken name from other reasons
  // for failing.
  bool exists = false;
  std::string error;
  EXPECT_FALSE(file.Create(folder_, "quorvel-1-0.tmp", &exists, &error));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(error.empty());
  // The failed Create must neither empty nor remove a file it did not make.
  EXPECT_EQ("someone's", Read("quorvel-1-0.tmp"));
}

TEST_F(TemporaryFileTest, CommitReplacesTheFinalName) {
  WriteFile(tree_.Path("outing_Lake.dat"), "old package");
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "new package"));
  FileIdentity written;
  // Taken before Commit, which closes the stream and leaves it null.
  ASSERT_TRUE(IdentifyOpenFile(file.stream(), &written));
  std::string error;
  ASSERT_TRUE(file.Commit("outing_Lake.dat", &error)) << error;

  EXPECT_EQ("new package", Read("outing_Lake.dat"));
  std::vector<std::string> names;
  ASSERT_TRUE(ListNames(folder_, &names));
  // The temporary name is gone and only the final one is left.
  EXPECT_EQ(std::vector<std::string>{"outing_Lake.dat"}, names);
  FileIdentity committed;
  ASSERT_TRUE(IdentifyFile(tree_.Path("outing_Lake.dat"), &committed));
  // An equal identity shows that the written file itself was renamed into place, not copied.
  EXPECT_EQ(written, committed);
}

TEST_F(TemporaryFileTest, FailedCommitLeavesNoTemporaryFile) {
  // A file cannot be renamed onto a folder, so this makes Commit fail after the package was
  // written.
  tree_.AddFile("outing_Lake.dat/keep.txt", "a folder stands where the package would go");
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "new package"));
  std::string error;
  EXPECT_FALSE(file.Commit("outing_Lake.dat", &error));
  EXPECT_FALSE(error.empty());
  // Commit discards the file itself when the rename fails, so the caller has nothing to clean up.
  EXPECT_FALSE(Exists("quorvel-1-0.tmp"));
  EXPECT_TRUE(Exists("outing_Lake.dat/keep.txt"));
}

TEST_F(TemporaryFileTest, GoesWithItsObjectUnlessCommitted) {
  {
    // The inner braces end the object's life before the folder is listed.
    TemporaryFile file;
    ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "half"));
  }
  std::vector<std::string> names;
  // Must succeed before the next check means anything: a listing that failed would leave the
  // vector empty too.
  ASSERT_TRUE(ListNames(folder_, &names));
  EXPECT_TRUE(names.empty());
}

TEST(ListNames, GivesEveryEntryButDotAndDotDot) {
  TestTree tree;
  tree.AddFile("b.txt", "b");
  tree.AddFolder("a");
  std::vector<std::string> names;
  ASSERT_TRUE(ListNames(tree.Path("", true), &names));
  // Folders are read in no promised order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a", "b.txt"}), names);
  EXPECT_FALSE(ListNames(tree.Path("missing", true), &names));
}

}  // namespace
}  // namespace platform
