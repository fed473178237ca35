// Explorer's menus for the packager, for the current user only: "Build
// Content Package" on every file and folder, and quorvel.exe in the "Open
// with" list of .dat files through a file type of its own. What is written
// where is one table; adding, removing and checking it go through a
// RegistryEditor.
#ifndef QUORVEL_SHELL_EXPLORER_MENUS_H_
#define QUORVEL_SHELL_EXPLORER_MENUS_H_

#include <string>
#include <vector>

#include "shell/registry_editor.h"

namespace shell {

// The file type .dat files are opened as, through OpenWithProgids; never
// the default of .dat, which many programs use.
constexpr char kProgId[] = "Quorvel.Package";
// The key of the build command on files and on folders.
constexpr char kBuildVerb[] = "QuorvelBuild";
constexpr char kProgramName[] = "quorvel.exe";

// One string value the menus consist of.
struct MenuValue {
  std::string key;   // below the user's classes
  std::string name;  // "" for the key's default value
  std::string data;
  bool operator==(const MenuValue& other) const {
    return key == other.key && name == other.name && data == other.data;
  }
};

// The values that make the menus for the quorvel.exe in `programFolder` (a
// full Windows path, UTF-8, with or without a trailing backslash).
std::vector<MenuValue> MenuValues(const std::string& programFolder);
// The keys the values above lie in and every key above those, deepest
// first: removing the menus deletes each of them that it leaves empty.
std::vector<std::string> MenuKeys();
// "HKEY_CURRENT_USER\Software\Classes\KEY", and ", value NAME" for a named value.
std::string ShownValue(const std::string& key, const std::string& name);

// What adding or removing did: how many values it wrote or deleted and
// keys it deleted; on failure `error`, after what it had done by then.
struct MenuChange {
  bool ok = true;
  std::string error;
  int valuesWritten = 0;
  int valuesDeleted = 0;
  int keysDeleted = 0;
  bool changed() const { return valuesWritten + valuesDeleted + keysDeleted > 0; }
};

// Writes each value that is not already as the table has it; the shell
// hears of a change only when there was one.
MenuChange AddMenus(RegistryEditor& registry, const std::string& programFolder);
// Deletes the table's values, then each of its keys that is left empty:
// a key that also holds another program's values keeps them.
MenuChange RemoveMenus(RegistryEditor& registry);

// One value of the table as the registry holds it now.
struct CheckedValue {
  enum class State {
    kInPlace,         // as register writes it, and its program is there
    kAbsent,          // not there
    kDiffers,         // there, but not what register writes
    kProgramMissing,  // as register writes it, for a program that is not there
  };
  std::string key, name;
  State state = State::kAbsent;
  std::string data;     // what the value holds, unless absent
  std::string program;  // the quorvel.exe it starts, for values that start one
};

struct MenuCheck {
  enum class Verdict { kInPlace, kNotAdded, kPartly, kProgramMissing, kFailed };
  std::vector<CheckedValue> values;
  Verdict verdict = Verdict::kNotAdded;
  std::string error;  // for kFailed
};

// Reads every value of the table; `programThere` says whether a program
// path names a file that is there (IsProgramThere, or a test's own).
MenuCheck CheckMenus(RegistryEditor& registry, bool (*programThere)(const std::string& path));
// Whether adding the menus for the quorvel.exe in `programFolder` would
// write anything over what `check` read: also when they are in place for
// another copy of the program.
bool AddingWouldChange(const MenuCheck& check, const std::string& programFolder);

// The check as text, a line a value and a last line with the verdict;
// `again` is what the reader does to put the menus right ("run
// \"quorvel-pack register\" again").
std::string CheckText(const MenuCheck& check, const std::string& again);

}  // namespace shell

#endif  // QUORVEL_SHELL_EXPLORER_MENUS_H_
