#include "package/work_files.h"

#include <string>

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

struct Table {
  IgnoreRules rules[sizeof kWorkFiles / sizeof kWorkFiles[0]];
  Table() {
    for (size_t i = 0; i < sizeof kWorkFiles / sizeof kWorkFiles[0]; ++i) {
      std::string error;
      // The table is ours and parses; a slip would show in its test.
      (void)IgnoreRules::Parse(kWorkFiles[i].pattern, "work file table", &rules[i], &error);
    }
  }
};

}  // namespace

const WorkFileLook* LooksLikeWorkFile(std::string_view path, bool isFolder) {
  static const Table table;
  for (size_t i = 0; i < sizeof kWorkFiles / sizeof kWorkFiles[0]; ++i) {
    if (table.rules[i].Ignoring(path, isFolder)) return &kWorkFiles[i];
  }
  return nullptr;
}

}  // namespace package
