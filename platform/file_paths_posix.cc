/*
 * Implements the path helpers for POSIX, where a path's length is its count of bytes, the slash is
 * the one separator, and a relative path is made absolute by putting the working directory in
 * front.
 */
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/file_paths.h"

namespace platform {

const char kPathSeparator = '/';
const size_t kMaxPathLength = PATH_MAX - 1;
const size_t kMaxRootLength = PATH_MAX - 4;

bool IsPathSeparator(char c) { return c == '/'; }

std::string PathLengthText(size_t length) { return std::to_string(length) + " bytes"; }

size_t PathLength(std::string_view path) { return path.size(); }

std::string NameLengthFault(std::string_view name) {
  if (name.size() <= NAME_MAX) return "";
  return "is " + std::to_string(name.size()) + " bytes long, more than the " + std::to_string(NAME_MAX) +
         " a name may have here";
}

bool AbsolutePath(const std::string& path, std::string* absolute) {
  if (!path.empty() && path[0] == '/') {
    *absolute = path;
    return true;
  }
  std::vector<char> folder(PATH_MAX);
  if (getcwd(folder.data(), folder.size()) == nullptr) return false;
  *absolute = folder.data();
  // At the root the folder already ends in a slash: "a" becomes "/a" there, and "/tmp/a" from
  // "/tmp".
  if (absolute->back() != '/') absolute->push_back('/');
  *absolute += path;
  return true;
}

}  // namespace platform
