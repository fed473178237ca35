/*
 * Cuts a path from its right end: one backward scan records up to three separator positions, the
 * one nearest the end first, and the pieces between them become the file name and two folder
 * names. The name is then cut at its dots.
 */
#include "package/source_path.h"

namespace package {

SourcePathParts AnalyseSourcePath(std::string_view text, char separator) {
  SourcePathParts parts;
  size_t found[3] = {0, 0, 0};
  // Backwards from the last character to the second; index 0 never counts.
  for (size_t i = text.size(); i-- > 1 && parts.separatorsFound < 3;) {
    if (text[i] == separator) found[parts.separatorsFound++] = i;
  }
  if (parts.separatorsFound >= 1) parts.fileName = std::string(text.substr(found[0] + 1));
  if (parts.separatorsFound >= 2) {
    parts.itemFolder = std::string(text.substr(found[1] + 1, found[0] - found[1] - 1));
  }
  if (parts.separatorsFound >= 3) {
    parts.categoryFolder = std::string(text.substr(found[2] + 1, found[1] - found[2] - 1));
    parts.categoryPath = std::string(text.substr(0, found[1]));
  }

  const std::string& name = parts.fileName;
  // The stem ends at the first dot, the extension starts after the last: "a.b.c" gives "a" and
  // "c". A dot in front starts no extension.
  parts.stem = name.substr(0, name.find('.'));
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.') {
      parts.extension = name.substr(i + 1);
      break;
    }
  }
  return parts;
}

}  // namespace package
