/*
 * Handles names by POSIX rules. ResolveDotComponents works on the text and asks the system only
 * for the working directory, while StoredSpelling uses lstat just to learn whether the entry is
 * there.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_names.h"

namespace platform {

bool SameFileName(std::string_view a, std::string_view b) { return a == b; }

bool ResolveDotComponents(const std::string& path, std::string* resolved, std::string* error) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(4096);
    // ERANGE means the buffer is too small, so 4096 grows to 8192 and on until the path fits;
    // another error ends the call.
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE) {
        *error = std::string("getcwd: ") + std::strerror(errno);
        return false;
      }
      cwd.resize(cwd.size() * 2);
    }
    full.assign(cwd.data()).push_back('/');
  }
  full += path;
  // These are views into `full`, which must not change until `out` is built. For "/a/./b//../c",
  // the ".." drops b and the result is "/a/c".
  std::vector<std::string_view> kept;
  std::string_view rest = full;
  while (!rest.empty()) {
    size_t end = rest.find('/');
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Above the root is the root, as the kernel has it.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (std::string_view part : kept) out.append("/").append(part);
  // A path that ends in its separator names a folder, and keeps saying so.
  if (out.empty() || (path.back() == '/' && !kept.empty())) out += '/';
  *resolved = std::move(out);
  return true;
}

// The count is ignored and the path comes back unchanged. lstat does not follow a final link, so a
// dangling link still counts as there.
std::string StoredSpelling(const std::string& path, size_t, Presence* last) {
  struct stat st;
  if (path.empty() || path.back() == '/') {
    *last = Presence::kUnknown;
  } else if (lstat(path.c_str(), &st) == 0) {
    *last = Presence::kThere;
  } else {
    *last = errno == ENOENT || errno == ENOTDIR ? Presence::kMissing : Presence::kUnknown;
  }
  return path;
}

}  // namespace platform
