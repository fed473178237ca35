/*
 * Works out the parents of a folder from the path's text alone, for each platform's Start to watch
 * for renames and removals.
 */
#include "platform/file_watcher.h"

#include <algorithm>

#include "platform/file_paths.h"

namespace platform {

std::vector<PathStep> FoldersAbove(const std::string& folder) {
  std::vector<PathStep> above;
  std::string path = folder;
  for (;;) {
    size_t end = path.size();
    while (end > 0 && IsPathSeparator(path[end - 1])) --end;
    size_t cut = end;
    while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
    std::string name = path.substr(cut, end - cut);
    // A drive ("C:") or a share's server ("\\server\") is no folder to watch.
    bool serverAbove = cut >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) &&
                       std::count_if(path.begin(), path.begin() + cut, IsPathSeparator) <= 3;
    // Cutting ".." off "../" would give "./", which is below it, not above.
    if (name.empty() || name == "." || name == ".." || name.back() == ':' || serverAbove) break;
    // "a/" has no separator before its name, so its parent becomes "./", whose name "." ends the
    // next round.
    path = cut > 0 ? path.substr(0, cut) : std::string(".") + kPathSeparator;
    above.push_back({path, name});
  }
  return above;
}

}  // namespace platform
