// Names that look like an author's work files rather than content: a dry
// run suggests ignoring them. A hint, never a fault: such a file is packed
// like any other until the ignore file says otherwise.
#ifndef QUORVEL_PACKAGE_WORK_FILES_H_
#define QUORVEL_PACKAGE_WORK_FILES_H_

#include <string_view>

namespace package {

struct WorkFileLook {
  const char* pattern;  // a line the author could put in the ignore file
  const char* what;     // what such a file usually is
};

// The look `path` (relative to the item folder, '/' between names, or just
// the entry's name: only the last name counts) has, or nullptr when it
// looks like content.
const WorkFileLook* LooksLikeWorkFile(std::string_view path, bool isFolder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_WORK_FILES_H_
