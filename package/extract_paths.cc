/*
 * Turns a record's folder line and name line into a list of folders and a file name, stopping at
 * the first fault. Both lines are first tested whole for a drive letter or a leading slash.
 * NameFault then judges each folder and the name, and an empty answer from it means accepted.
 */
#include "package/extract_paths.h"

#include "package/entry_name.h"

namespace package {

namespace {

std::string Quoted(std::string_view text) { return "\"" + DisplayText(text) + "\""; }

bool IsDriveLetterStart(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

bool CheckExtractPath(std::string_view folderLine, std::string_view name, ExtractPath* path,
                      std::string* fault) {
  path->folders.clear();
  path->name.clear();
  for (std::string_view line : {folderLine, name}) {
    if (IsDriveLetterStart(line)) {
      *fault = Quoted(line) + " begins with a drive letter";
      return false;
    }
    if (!line.empty() && (line[0] == '\\' || line[0] == '/')) {
      *fault = Quoted(line) + " is an absolute path";
      return false;
    }
  }
  if (folderLine != ".") {
    if (folderLine.empty() || folderLine.back() != '\\') {
      *fault = "folder line " + Quoted(folderLine) + " is neither \".\" nor ends in a backslash";
      return false;
    }
    // The line is known to end in a backslash, so find cannot miss: "a\b\" gives "a" from 0 and
    // "b" from 2, then start is 4, the size, and no empty last component is read.
    size_t start = 0;
    while (start < folderLine.size()) {
      size_t end = folderLine.find('\\', start);
      std::string_view component = folderLine.substr(start, end - start);
      std::string why = NameFault(component);
      if (!why.empty()) {
        *fault = "folder line " + Quoted(folderLine) + " holds " + why;
        // Folders ahead of the refused one are already stored, and a refusal must hand back an
        // empty path.
        path->folders.clear();
        return false;
      }
      path->folders.emplace_back(component);
      start = end + 1;
    }
  }
  std::string why = NameFault(name);
  if (!why.empty()) {
    *fault = "name line " + Quoted(name) + " holds " + why;
    path->folders.clear();
    return false;
  }
  path->name = std::string(name);
  return true;
}

}  // namespace package
