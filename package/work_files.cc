#include "package/work_files.h"

#include "base/ascii.h"
#include "package/ignore_rules.h"

namespace package {

namespace {

// Each pattern in the ignore file's own syntax, so that the hint shows the
// very line that would keep the file out.
const WorkFileLook kWorkFiles[] = {
    {"*.psd", "an image editor's layered source"},
    {"*.xcf", "an image editor's layered source"},
    {"*.blend", "a 3D editor's source"},
    {"*.blend1", "a 3D editor's backup"},
    {"*.bak", "a backup"},
    {"*~", "an editor's backup"},
    {"*.tmp", "a temporary file"},
    {"Thumbs.db", "Windows Explorer's thumbnail cache"},
    {"desktop.ini", "Windows Explorer's folder settings"},
    {".DS_Store", "macOS Finder's folder settings"},
    {".git/", "a version control folder"},
    {".svn/", "a version control folder"},
    {".hg/", "a version control folder"},
    {"outing_*.dat", "an older package"},
    {"fish_*.dat", "an older package"},
    {"sound_*.dat", "an older package"},
    {"food_*.dat", "an older package"},
    {"combo_*.dat", "an older package"},
};

// What a name must end in to match `pattern`: its text after the last
// '*' (the patterns above hold no other wildcard). Checking that first
// spares the matcher for nearly every name of a large item.
bool CanMatch(std::string_view pattern, std::string_view name) {
  std::string_view tail = pattern.substr(pattern.rfind('*') + 1);
  return name.size() >= tail.size() &&
         base::EqualsIgnoringAsciiCase(name.substr(name.size() - tail.size()), tail);
}

}  // namespace

const WorkFileLook* LooksLikeWorkFile(std::string_view path, bool isFolder) {
  // Every pattern is one name, so only the last name of the path counts;
  // no rule set is built per entry.
  std::string_view name = path.substr(path.rfind('/') + 1);
  for (const WorkFileLook& look : kWorkFiles) {
    std::string_view pattern = look.pattern;
    if (pattern.back() == '/') {
      if (!isFolder) continue;
      pattern.remove_suffix(1);
    }
    if (CanMatch(pattern, name) && MatchIgnoreName(pattern, name)) return &look;
  }
  return nullptr;
}

}  // namespace package
