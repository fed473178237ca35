/*
 * Checks the menus' table and the adding, removing and checking of it against a registry held in
 * memory, so no test touches the user's own. A test starts with a fresh FakeRegistry, brings it
 * into a state through AddMenus or by editing its maps directly, and runs the function under test.
 * It then compares the returned result with the whole map of keys and the count of notices to the
 * shell. Whether a program exists comes in as a function pointer, so no file is needed on disk.
 * Keys, commands and messages are spelled out here, so a change to them has to be made in both
 * places.
 */
#include "shell/explorer_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace shell {
namespace {

// The user's classes in memory: keys, each with its string values.
class FakeRegistry : public RegistryEditor {
 public:
  using Values = std::map<std::string, std::string>;
  // An entry with an empty map is a key that is there but holds no value, which differs from no
  // entry at all. Comparing the whole map therefore also finds empty keys left behind.
  std::map<std::string, Values> keys;
  // A mark here wins over a string of the same name in `keys`, and it creates no key there.
  std::set<std::string> notString;  // "key|name" of values of another type
  // Compared exactly, so keys below it still work. The default "" equals none of the table's keys,
  // so nothing fails unless a test sets it.
  std::string failingKey;           // every call on it fails
  int notices = 0;

  Lookup ReadString(const std::string& key, const std::string& name, std::string* data,
                    std::string* error) override {
    if (Fails(key, error)) return Lookup::kFailed;
    if (notString.count(key + "|" + name)) return Lookup::kNotString;
    auto found = keys.find(key);
    if (found == keys.end() || !found->second.count(name)) return Lookup::kAbsent;
    *data = found->second.at(name);
    return Lookup::kString;
  }
  bool WriteString(const std::string& key, const std::string& name, const std::string& data,
                   std::string* error) override {
    if (Fails(key, error)) return false;
    // Creates the keys above as the interface promises: for "*\shell\QuorvelBuild" the loop makes
    // "*" and "*\shell". The bare operator[] adds a missing key and leaves the values of an
    // existing one alone.
    for (size_t end = key.find('\\'); end != std::string::npos; end = key.find('\\', end + 1))
      keys[key.substr(0, end)];
    keys[key][name] = data;
    // The string replaces a value of another type. If the mark stayed, ReadString would go on
    // answering kNotString.
    notString.erase(key + "|" + name);
    return true;
  }
  bool DeleteValue(const std::string& key, const std::string& name, std::string* error) override {
    if (Fails(key, error)) return false;
    // The count comes first because operator[] on a missing key would create the key that a value
    // is being deleted from.
    if (keys.count(key)) keys[key].erase(name);
    notString.erase(key + "|" + name);
    return true;
  }
  bool DeleteKeyIfEmpty(const std::string& key, bool* deleted, std::string* error) override {
    *deleted = false;
    if (Fails(key, error)) return false;
    auto found = keys.find(key);
    // A key that is not there and one that still holds values are both a success, with `deleted`
    // left false.
    if (found == keys.end() || !found->second.empty()) return true;
    // Any key below keeps this one. The backslash is part of the comparison, so "*\shell\other"
    // counts as below "*\shell" while a sibling such as "*\shellex" would not.
    for (const auto& other : keys) {
      if (other.first.compare(0, key.size() + 1, key + "\\") == 0) return true;
    }
    keys.erase(found);
    *deleted = true;
    return true;
  }
  void AssociationsChanged() override { ++notices; }

 private:
  // Sets `error` only when it returns true. The failure test compares this text in full, so it has
  // to reach the caller unchanged.
  bool Fails(const std::string& key, std::string* error) const {
    if (key != failingKey) return false;
    *error = "cannot reach " + key;
    return true;
  }
};

bool AlwaysThere(const std::string&) { return true; }
bool NeverThere(const std::string&) { return false; }

// A folder whose name has blanks and letters outside any one code page.
const std::string kFolder = "C:\\Users\\J\xC3\xB8rn \xE6\x97\xA5\\Marvolk Tools";
// Built from kFolder when the program starts, so it must stay below it: constants of one source
// file are initialized in the order they are defined.
const std::string kProgram = kFolder + "\\quorvel.exe";

// Vectors compare by position, so this fixes the order of the rows as well as their content. The
// failure test below counts on that order.
TEST(ExplorerMenus, KeyTableForAProgramFolder) {
  // The path needs its quotes because the folder's name holds a blank, at which an unquoted
  // command line would be split.
  const std::string quoted = "\"" + kProgram + "\"";
  const std::vector<MenuValue> expected = {
      {"*\\shell\\QuorvelBuild", "", "Build Content Package"},
      {"*\\shell\\QuorvelBuild", "MultiSelectModel", "Player"},
      {"*\\shell\\QuorvelBuild\\command", "", quoted + " --build \"%1\""},
      {"Directory\\shell\\QuorvelBuild", "", "Build Content Package"},
      {"Directory\\shell\\QuorvelBuild", "MultiSelectModel", "Player"},
      {"Directory\\shell\\QuorvelBuild\\command", "", quoted + " --build \"%1\""},
      {"Quorvel.Package", "", "Marvolk Content Package"},
      {"Quorvel.Package\\DefaultIcon", "", quoted + ",0"},
      {"Quorvel.Package\\shell\\open\\command", "", quoted + " \"%1\""},
      {".dat\\OpenWithProgids", "Quorvel.Package", ""},
  };
  EXPECT_EQ(MenuValues(kFolder), expected);
  // A trailing backslash must not lead to two in a row before quorvel.exe.
  EXPECT_EQ(MenuValues(kFolder + "\\"), expected);
  // Nothing is the default value of .dat itself, which other programs own.
  for (const MenuValue& value : expected) EXPECT_FALSE(value.key == ".dat" && value.name.empty());
}

TEST(ExplorerMenus, KeysToRemoveComeAfterEveryKeyBelowThem) {
  const std::vector<std::string> keys = MenuKeys();
  for (const char* key : {"*", "*\\shell", "*\\shell\\QuorvelBuild\\command", "Directory", "Directory\\shell",
                          "Quorvel.Package\\shell\\open", ".dat", ".dat\\OpenWithProgids"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  // Compares every pair once. A later key must not start with an earlier one plus a backslash:
  // "*\shell" before "*\shell\QuorvelBuild" fails, since "*\shell" would still hold a key when its
  // turn came and be kept.
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_NE(keys[j].compare(0, keys[i].size() + 1, keys[i] + "\\"), 0)
          << keys[j] << " comes after " << keys[i];
      EXPECT_NE(keys[i], keys[j]);
    }
  }
}

// Adding twice changes nothing the second time; removing gives back the
// registry as it was, also where other programs use the same keys.
TEST(ExplorerMenus, AddTwiceThenRemoveLeavesTheRegistryAsItWas) {
  // Keys shared in different ways. "*" and "*\shell" hold no value and stay only because
  // "*\shell\other" lies below them. "Directory" stays for its default value, but
  // "Directory\shell" is not here before, so removing has to delete it again.
  const std::map<std::string, FakeRegistry::Values> others = {
      {".dat", {{"", "Other.Data"}, {"Content Type", "application/octet-stream"}}},
      {".dat\\OpenWithProgids", {{"Other.Data", ""}}},
      {"*", {}},
      {"*\\shell", {}},
      {"*\\shell\\other", {{"", "Other verb"}}},
      {"Directory", {{"", "File Folder"}}},
  };
  // Runs once from an empty registry, where every key must vanish again, and once among other
  // programs' keys.
  for (const auto& before : {std::map<std::string, FakeRegistry::Values>(), others}) {
    SCOPED_TRACE(before.size());
    FakeRegistry registry;
    registry.keys = before;

    MenuChange first = AddMenus(registry, kFolder);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.valuesWritten, 10);
    EXPECT_EQ(registry.notices, 1);
    const auto added = registry.keys;
    // Writing ".dat\OpenWithProgids" has made ".dat" in both runs, so operator[] only reads here.
    // Its values must be those from before, or none.
    EXPECT_EQ(registry.keys[".dat"], before.count(".dat") ? before.at(".dat") : FakeRegistry::Values());

    MenuChange second = AddMenus(registry, kFolder);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(second.changed());
    EXPECT_EQ(registry.notices, 1) << "the shell heard of a change that was none";
    EXPECT_EQ(registry.keys, added);

    MenuChange removed = RemoveMenus(registry);
    ASSERT_TRUE(removed.ok) << removed.error;
    EXPECT_EQ(removed.valuesDeleted, 10);
    // The whole map is compared, so a leftover empty key fails as much as a lost value of another
    // program.
    EXPECT_EQ(registry.keys, before);
    // One notice for adding and one for removing; the second AddMenus added none.
    EXPECT_EQ(registry.notices, 2);

    MenuChange again = RemoveMenus(registry);
    EXPECT_TRUE(again.ok && !again.changed());
    EXPECT_EQ(registry.notices, 2);
  }
}

TEST(ExplorerMenus, AddingFromAnotherFolderRewritesOnlyTheProgramsPath) {
  FakeRegistry registry;
  ASSERT_TRUE(AddMenus(registry, "D:\\Old").ok);
  MenuChange moved = AddMenus(registry, kFolder);
  ASSERT_TRUE(moved.ok) << moved.error;
  EXPECT_EQ(moved.valuesWritten, 4);  // two build commands, the icon, the open command
  // The six values without a path were right already, so after four writes the whole table must be
  // that of the new folder.
  for (const MenuValue& value : MenuValues(kFolder))
    EXPECT_EQ(registry.keys[value.key][value.name], value.data);
}

// Whether Add has something to do, as the Explorer Menus box asks before it
// offers Add: the menus of another copy are in place, yet not this copy's.
TEST(ExplorerMenus, AddingWouldChangeWhatAddWouldWrite) {
  struct Case {
    const char* what;
    std::vector<std::string> addedFor;  // folders added from, in turn
    bool changes;
  };
  const Case cases[] = {
      {"nothing added", {}, true},
      {"added for this copy", {kFolder}, false},
      {"added for another copy", {"D:\\Old"}, true},
      {"moved to this copy", {"D:\\Old", kFolder}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry registry;
    for (const std::string& folder : c.addedFor) ASSERT_TRUE(AddMenus(registry, folder).ok);
    // Taken before AddMenus runs below, which changes the registry. The forecast made from this
    // reading is then held against what AddMenus really does, so the two cannot drift apart.
    const MenuCheck check = CheckMenus(registry, AlwaysThere);
    EXPECT_EQ(AddingWouldChange(check, kFolder), c.changes);
    EXPECT_EQ(AddMenus(registry, kFolder).changed(), c.changes);
  }
  // One value changed by hand is one that Add writes again.
  FakeRegistry registry;
  ASSERT_TRUE(AddMenus(registry, kFolder).ok);
  // The first row is the title of the verb on files. It holds no path, so a comparison of program
  // paths alone would miss this change.
  registry.keys[MenuValues(kFolder).front().key][MenuValues(kFolder).front().name] = "notepad.exe";
  EXPECT_TRUE(AddingWouldChange(CheckMenus(registry, AlwaysThere), kFolder));
}

// Explorer reads a % in a command as the start of a placeholder ("%1" the
// selected path): a program whose path holds one would not be the one the
// menus start, so nothing is written.
TEST(ExplorerMenus, AProgramFolderHoldingAPercentSignIsRefused) {
  // A placeholder, a lone percent sign and the form of an environment variable are refused alike.
  for (const std::string folder : {"C:\\Tools %1", "C:\\100% done", "C:\\%APPDATA%\\Tools"}) {
    SCOPED_TRACE(folder);
    FakeRegistry registry;
    const MenuChange change = AddMenus(registry, folder);
    EXPECT_FALSE(change.ok);
    EXPECT_EQ(change.error, "cannot add Explorer's menus for " + folder +
                                "\\quorvel.exe: Explorer would read the % in its path as a placeholder; keep "
                                "quorvel.exe in a folder whose path holds no %");
    // The folder has to be refused before the first write, so not even an empty key may be left.
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(registry.notices, 0);
  }
}

// A value of another type where the table has a string is written over,
// and removed like the string.
TEST(ExplorerMenus, AValueOfAnotherTypeIsReplacedAndRemoved) {
  FakeRegistry registry;
  // Only the mark is set, so the value reads as kNotString. AddMenus must take that as different
  // from the table and write the string.
  registry.notString.insert("*\\shell\\QuorvelBuild|MultiSelectModel");
  ASSERT_TRUE(AddMenus(registry, kFolder).ok);
  EXPECT_EQ(registry.keys["*\\shell\\QuorvelBuild"]["MultiSelectModel"], "Player");
  EXPECT_EQ(CheckMenus(registry, AlwaysThere).verdict, MenuCheck::Verdict::kInPlace);
  // Turns the string just added into a value of another type: the mark is set and the string taken
  // out. Removing must delete it although it does not read as a string.
  registry.notString.insert(".dat\\OpenWithProgids|Quorvel.Package");
  registry.keys[".dat\\OpenWithProgids"].erase("Quorvel.Package");
  ASSERT_TRUE(RemoveMenus(registry).ok);
  EXPECT_TRUE(registry.keys.empty());
  EXPECT_TRUE(registry.notString.empty());
}

// A failure stops the change where it happened and names the key; what was
// written before it is announced to the shell.
TEST(ExplorerMenus, AFailureStopsTheChangeAndNamesTheKey) {
  FakeRegistry registry;
  // The seventh row of the table is the first one in this key, so the six rows for files and
  // folders are written before the failure.
  registry.failingKey = "Quorvel.Package";
  MenuChange add = AddMenus(registry, kFolder);
  EXPECT_FALSE(add.ok);
  EXPECT_EQ(add.error, "cannot reach Quorvel.Package");
  EXPECT_EQ(add.valuesWritten, 6);
  EXPECT_EQ(registry.notices, 1);

  MenuChange remove = RemoveMenus(registry);
  EXPECT_FALSE(remove.ok);
  EXPECT_EQ(remove.error, "cannot reach Quorvel.Package");
  // Keys are deleted only after all values, so a failure among the values must leave every key.
  EXPECT_EQ(remove.keysDeleted, 0) << "keys went after a failure";

  MenuCheck check = CheckMenus(registry, AlwaysThere);
  EXPECT_EQ(check.verdict, MenuCheck::Verdict::kFailed);
  EXPECT_NE(CheckText(check, "again").find("cannot reach Quorvel.Package"), std::string::npos);
}

TEST(ExplorerMenus, CheckSaysWhatIsThereAndWhatToDo) {
  using Verdict = MenuCheck::Verdict;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing: kFolder is a
    // constant of the namespace.
    void (*prepare)(FakeRegistry*);
    bool (*programThere)(const std::string&);
    Verdict verdict;
    std::string lastLine;
  };
  const std::string again = "run \"quorvel-pack register\"";
  const Case cases[] = {
      {"nothing added", [](FakeRegistry*) {}, AlwaysThere, Verdict::kNotAdded,
       "Explorer's menus are not added: " + again + " to add them."},
      {"added", [](FakeRegistry* r) { AddMenus(*r, kFolder); }, AlwaysThere, Verdict::kInPlace,
       "Explorer's menus are in place, for " + kProgram + "."},
      {"program moved away", [](FakeRegistry* r) { AddMenus(*r, kFolder); }, NeverThere,
       Verdict::kProgramMissing,
       "Explorer's menus start " + kProgram + ", which is not there: if its folder " + kFolder +
           " was moved, " + again + " again from where quorvel.exe is now."},
      {"one value gone",
       [](FakeRegistry* r) {
         AddMenus(*r, kFolder);
         r->keys["Directory\\shell\\QuorvelBuild"].erase("MultiSelectModel");
       },
       AlwaysThere, Verdict::kPartly, "Explorer's menus are partly added or changed: " + again + " again."},
      {"a command another program wrote",
       [](FakeRegistry* r) {
         AddMenus(*r, kFolder);
         r->keys["*\\shell\\QuorvelBuild\\command"][""] = "notepad.exe \"%1\"";
       },
       AlwaysThere, Verdict::kPartly, "Explorer's menus are partly added or changed: " + again + " again."},
      {"two copies of the program",
       [](FakeRegistry* r) {
         AddMenus(*r, kFolder);
         // The icon has the right form but names another copy than the commands do. Values that
         // disagree on the program are not in place, even when both programs are there.
         r->keys["Quorvel.Package\\DefaultIcon"][""] = "\"D:\\quorvel.exe\",0";
       },
       AlwaysThere, Verdict::kPartly, "Explorer's menus are partly added or changed: " + again + " again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry registry;
    c.prepare(&registry);
    const MenuCheck check = CheckMenus(registry, c.programThere);
    EXPECT_EQ(check.verdict, c.verdict);
    // The check has an entry for each row of the table, also when nothing was added.
    ASSERT_EQ(check.values.size(), MenuValues(kFolder).size());
    const std::string text = CheckText(check, again);
    // One line a value, then the verdict.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(check.values.size()) + 1) << text;
    // The text ends in a newline, so the search starts one character before it. For "a\nb\n", of
    // size 4, it starts at 2, finds the newline at 1 and gives 2, the start of "b\n".
    const size_t last = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(last), c.lastLine + "\n") << text;
  }
}

TEST(ExplorerMenus, CheckLinesNameEachKeyItsDataAndWhetherTheProgramIsThere) {
  FakeRegistry registry;
  AddMenus(registry, kFolder);
  registry.keys[".dat\\OpenWithProgids"].erase("Quorvel.Package");
  // The escape character must come out as the four characters \x1b, or a terminal showing the
  // check would act on it. This command is also not the table's, so its remark is that one and not
  // the missing program, although NeverThere is used.
  registry.keys["*\\shell\\QuorvelBuild\\command"][""] = "notepad.exe \"%1\"\x1b[2J";
  const std::string text = CheckText(CheckMenus(registry, NeverThere), "again");
  // Each expected line includes its newline, so a line without a remark must end right after its
  // data.
  for (const std::string& line : std::vector<std::string>{
           "HKEY_CURRENT_USER\\Software\\Classes\\*\\shell\\QuorvelBuild: Build Content Package\n",
           "HKEY_CURRENT_USER\\Software\\Classes\\*\\shell\\QuorvelBuild, value MultiSelectModel: Player\n",
           "HKEY_CURRENT_USER\\Software\\Classes\\*\\shell\\QuorvelBuild\\command: notepad.exe "
           "\"%1\"\\x1b[2J "
           "(not what register writes)\n",
           "HKEY_CURRENT_USER\\Software\\Classes\\Directory\\shell\\QuorvelBuild\\command: \"" + kProgram +
               "\" --build \"%1\" (the program is not there)\n",
           "HKEY_CURRENT_USER\\Software\\Classes\\.dat\\OpenWithProgids, value Quorvel.Package: not there\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

}  // namespace
}  // namespace shell
