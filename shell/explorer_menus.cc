/*
 * Adds, removes and checks the registry values that put the program into Explorer's menus, with
 * all access going through the RegistryEditor passed in. One table, MenuTemplates, drives
 * everything: adding fills the program's path into it, while removing and checking use it unfilled
 * and so work wherever the program lay when it was registered. A check reads each value, StateOf
 * judges it against its template, VerdictOf sums up the states, and CheckText puts the result into
 * words. Removal takes the values first and then the keys left empty.
 */
#include "shell/explorer_menus.h"

#include <algorithm>
#include <cstddef>

#include "base/ascii.h"
#include "package/display_text.h"

namespace shell {

namespace {

// Where a value names the program: its full path goes in place of this.
constexpr char kProgram[] = "{program}";

// The table: the build command on each of the two kinds of thing Explorer
// lists, then the package file type and its place in "Open with" of .dat.
std::vector<MenuValue> MenuTemplates() {
  std::vector<MenuValue> rows;
  for (const char* target : {"*", "Directory"}) {
    const std::string verb = std::string(target) + "\\shell\\" + kBuildVerb;
    // An empty name means the key's default value, which Explorer shows as the menu text.
    rows.push_back({verb, "", "Build Content Package"});
    // Several selected items go to one program as one list of paths.
    rows.push_back({verb, "MultiSelectModel", "Player"});
    // The quotes keep a program path or a selected path with spaces in one argument.
    rows.push_back({verb + "\\command", "", std::string("\"") + kProgram + "\" --build \"%1\""});
  }
  rows.push_back({kProgId, "", "Marvolk Content Package"});
  rows.push_back({std::string(kProgId) + "\\DefaultIcon", "", std::string("\"") + kProgram + "\",0"});
  rows.push_back(
      {std::string(kProgId) + "\\shell\\open\\command", "", std::string("\"") + kProgram + "\" \"%1\""});
  // Here the ProgID is the value's name and the data is empty, so code that compares data must
  // also ask whether the value exists.
  rows.push_back({".dat\\OpenWithProgids", kProgId, ""});
  return rows;
}

std::string ProgramPath(const std::string& programFolder) {
  std::string path = programFolder;
  // The root of a drive, "C:\", already ends in a backslash and must not get a second one.
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + kProgramName;
}

// The program a value as `data` starts when it has the shape of `row`'s
// template; false when it has another shape.
bool ProgramOf(const std::string& templateData, const std::string& data, std::string* program) {
  // The template must hold the placeholder, which StateOf checks first. The one for the build
  // command splits into the prefix "\"" and the suffix "\" --build \"%1\""; sizeof counts the
  // terminator, hence the - 1.
  const size_t at = templateData.find(kProgram);
  const std::string prefix = templateData.substr(0, at);
  const std::string suffix = templateData.substr(at + sizeof kProgram - 1);
  // The size test comes first: it demands at least one character between prefix and suffix, and
  // keeps the subtraction in the second comparison from wrapping around.
  if (data.size() <= prefix.size() + suffix.size() || data.compare(0, prefix.size(), prefix) != 0 ||
      data.compare(data.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  *program = data.substr(prefix.size(), data.size() - prefix.size() - suffix.size());
  const std::string ending = std::string("\\") + kProgramName;
  // A quote inside means the match ran across several arguments, as in "C:\a.exe" "b", and so is
  // no single path. What remains must be a folder followed by the program's own file name, in any
  // ASCII case.
  return program->find('"') == std::string::npos && program->size() > ending.size() &&
         base::EqualsIgnoringAsciiCase(std::string_view(*program).substr(program->size() - ending.size()),
                                       ending);
}

CheckedValue::State StateOf(const MenuValue& row, RegistryEditor::Lookup lookup, const std::string& data,
                            bool (*programThere)(const std::string&), std::string* program) {
  if (lookup == RegistryEditor::Lookup::kAbsent) return CheckedValue::State::kAbsent;
  // The value is there but is not a string. Failed reads do not get this far, because CheckMenus
  // stops at them.
  if (lookup != RegistryEditor::Lookup::kString) return CheckedValue::State::kDiffers;
  if (row.data.find(kProgram) == std::string::npos)
    return data == row.data ? CheckedValue::State::kInPlace : CheckedValue::State::kDiffers;
  if (!ProgramOf(row.data, data, program)) {
    // ProgramOf may have stored a text before refusing it, and VerdictOf and CheckText take a
    // non-empty program as one that matched.
    program->clear();
    return CheckedValue::State::kDiffers;
  }
  return programThere(*program) ? CheckedValue::State::kInPlace : CheckedValue::State::kProgramMissing;
}

// Sums up the states of the whole table. Values naming two different programs make the verdict
// kPartly even when both programs exist.
MenuCheck::Verdict VerdictOf(const std::vector<CheckedValue>& values) {
  size_t absent = 0, inPlace = 0, missing = 0;
  std::string program;
  bool oneProgram = true;
  for (const CheckedValue& value : values) {
    absent += value.state == CheckedValue::State::kAbsent;
    inPlace += value.state == CheckedValue::State::kInPlace;
    missing += value.state == CheckedValue::State::kProgramMissing;
    if (value.program.empty()) continue;
    if (program.empty()) program = value.program;
    oneProgram = oneProgram && base::EqualsIgnoringAsciiCase(program, value.program);
  }
  if (absent == values.size()) return MenuCheck::Verdict::kNotAdded;
  // Of the ten values four name the program. When it has been moved away, six are in place and
  // four miss it, 6 + 4 = 10, so the verdict goes on to kProgramMissing; with one value absent the
  // sum is 9 and the verdict is kPartly.
  if (!oneProgram || inPlace + missing < values.size()) return MenuCheck::Verdict::kPartly;
  return missing > 0 ? MenuCheck::Verdict::kProgramMissing : MenuCheck::Verdict::kInPlace;
}

// The folder a program path lies in, without the trailing backslash.
std::string FolderOf(const std::string& program) { return program.substr(0, program.rfind('\\')); }

}  // namespace

std::vector<MenuValue> MenuValues(const std::string& programFolder) {
  const std::string program = ProgramPath(programFolder);
  std::vector<MenuValue> values = MenuTemplates();
  for (MenuValue& value : values) {
    const size_t at = value.data.find(kProgram);
    // A template holds the placeholder at most once, so one replacement is enough; rows without it
    // stay as they are.
    if (at != std::string::npos) value.data.replace(at, sizeof kProgram - 1, program);
  }
  return values;
}

// Lists the key of each value and the keys above it, without duplicates. Some, such as "*\shell"
// or ".dat", are shared with other programs, which is why RemoveMenus deletes a key only when it
// is empty.
std::vector<std::string> MenuKeys() {
  std::vector<std::string> keys;
  for (const MenuValue& value : MenuTemplates()) {
    // Cuts the key at its last backslash each round: "Directory\shell\x" gives itself, then
    // "Directory\shell", then "Directory".
    for (size_t end = value.key.size(); end != std::string::npos && end > 0;
         end = value.key.rfind('\\', end - 1)) {
      const std::string key = value.key.substr(0, end);
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  // Deepest first, so that a key comes after every key below it.
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
  });
  return keys;
}

std::string ShownValue(const std::string& key, const std::string& name) {
  std::string shown = std::string(kUserClasses) + "\\" + key;
  if (!name.empty()) shown += ", value " + name;
  return package::DisplayFileLine(shown);
}

MenuChange AddMenus(RegistryEditor& registry, const std::string& programFolder) {
  MenuChange change;
  // Explorer reads a % in a command as the start of a placeholder ("%1" the
  // selected path), in the program's path too, and no escape for it holds
  // in every case: such a command would not start this program.
  if (programFolder.find('%') != std::string::npos) {
    // Refused before the first write, so the registry stays as it was.
    change.ok = false;
    change.error = "cannot add Explorer's menus for " + package::DisplayFileLine(ProgramPath(programFolder)) +
                   ": Explorer would read the % in its path as a placeholder; keep " + kProgramName +
                   " in a folder whose path holds no %";
    return change;
  }
  for (const MenuValue& value : MenuValues(programFolder)) {
    std::string data;
    const RegistryEditor::Lookup lookup = registry.ReadString(value.key, value.name, &data, &change.error);
    if (lookup == RegistryEditor::Lookup::kFailed) {
      change.ok = false;
      break;
    }
    // The lookup must be tested too: for an absent value data is still empty, which equals the
    // wanted data of the OpenWithProgids row, and that row would be skipped instead of written.
    if (lookup == RegistryEditor::Lookup::kString && data == value.data) continue;
    if (!registry.WriteString(value.key, value.name, value.data, &change.error)) {
      change.ok = false;
      break;
    }
    ++change.valuesWritten;
  }
  // A failure above leaves the loop but not the method, so values written before it can still be
  // announced to Explorer.
  if (change.changed()) registry.AssociationsChanged();
  return change;
}

MenuChange RemoveMenus(RegistryEditor& registry) {
  MenuChange change;
  for (const MenuValue& value : MenuTemplates()) {
    std::string data;
    const RegistryEditor::Lookup lookup = registry.ReadString(value.key, value.name, &data, &change.error);
    if (lookup == RegistryEditor::Lookup::kAbsent) continue;
    // The value goes whatever its data or type, so one written for another program folder is
    // removed as well.
    if (lookup == RegistryEditor::Lookup::kFailed ||
        !registry.DeleteValue(value.key, value.name, &change.error)) {
      change.ok = false;
      break;
    }
    ++change.valuesDeleted;
  }
  // After a failure the list is empty and the keys stay, since some values may still lie in them.
  for (const std::string& key : change.ok ? MenuKeys() : std::vector<std::string>()) {
    bool deleted = false;
    if (!registry.DeleteKeyIfEmpty(key, &deleted, &change.error)) {
      change.ok = false;
      break;
    }
    // Adds 1 only for a key reported as deleted.
    change.keysDeleted += deleted;
  }
  if (change.changed()) registry.AssociationsChanged();
  return change;
}

MenuCheck CheckMenus(RegistryEditor& registry, bool (*programThere)(const std::string& path)) {
  MenuCheck check;
  for (const MenuValue& row : MenuTemplates()) {
    CheckedValue value;
    value.key = row.key;
    value.name = row.name;
    const RegistryEditor::Lookup lookup = registry.ReadString(row.key, row.name, &value.data, &check.error);
    if (lookup == RegistryEditor::Lookup::kFailed) {
      // The values read so far stay in the result, and CheckText prints them ahead of the error.
      check.verdict = MenuCheck::Verdict::kFailed;
      return check;
    }
    value.state = StateOf(row, lookup, value.data, programThere, &value.program);
    check.values.push_back(value);
  }
  check.verdict = VerdictOf(check.values);
  return check;
}

// Tells whether AddMenus would have something to write, going by an earlier check instead of
// reading the registry again. Paths are compared exactly here, so a difference in case alone
// counts as a change, though VerdictOf ignores it.
bool AddingWouldChange(const MenuCheck& check, const std::string& programFolder) {
  for (const MenuValue& wanted : MenuValues(programFolder)) {
    const auto same = [&wanted](const CheckedValue& value) {
      return value.key == wanted.key && value.name == wanted.name &&
             value.state != CheckedValue::State::kAbsent && value.data == wanted.data;
    };
    // A wanted value that the check does not list, as after a failed read, counts as a change too.
    if (std::none_of(check.values.begin(), check.values.end(), same)) return true;
  }
  return false;
}

std::string CheckText(const MenuCheck& check, const std::string& again) {
  std::string text;
  std::string missingProgram, program;
  for (const CheckedValue& value : check.values) {
    text += ShownValue(value.key, value.name) + ": ";
    if (value.state == CheckedValue::State::kAbsent) {
      text += "not there\n";
      continue;
    }
    text += package::DisplayFileLine(value.data);
    if (value.state == CheckedValue::State::kDiffers) text += " (not what register writes)";
    if (!value.program.empty()) {
      // The last program found stands for all: it is shown only under kInPlace, where VerdictOf
      // has found them equal but for case.
      program = value.program;
      const bool there = value.state != CheckedValue::State::kProgramMissing;
      if (!there) missingProgram = value.program;
      text += there ? " (the program is there)" : " (the program is not there)";
    }
    text += "\n";
  }
  switch (check.verdict) {
    case MenuCheck::Verdict::kInPlace:
      return text + "Explorer's menus are in place, for " + package::DisplayFileLine(program) + ".\n";
    case MenuCheck::Verdict::kNotAdded:
      return text + "Explorer's menus are not added: " + again + " to add them.\n";
    case MenuCheck::Verdict::kProgramMissing:
      return text + "Explorer's menus start " + package::DisplayFileLine(missingProgram) +
             ", which is not there: if its folder " + package::DisplayFileLine(FolderOf(missingProgram)) +
             " was moved, " + again + " again from where quorvel.exe is now.\n";
    case MenuCheck::Verdict::kPartly:
      return text + "Explorer's menus are partly added or changed: " + again + " again.\n";
    case MenuCheck::Verdict::kFailed:
      // Leads to the last return, which puts the error after the lines gathered so far.
      break;
  }
  return text + check.error + "\n";
}

}  // namespace shell
