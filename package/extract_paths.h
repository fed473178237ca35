// Which folder and name lines of a package may become files under the
// folder that extract writes into. A package comes from anywhere, so every
// line is checked before anything is written: nothing it names may reach
// outside that folder, or mean something other than a plain file name on
// either platform.
#ifndef QUORVEL_PACKAGE_EXTRACT_PATHS_H_
#define QUORVEL_PACKAGE_EXTRACT_PATHS_H_

#include <string>
#include <string_view>
#include <vector>

namespace package {

// A record's place below the target folder: the folders from the top down,
// then the file's name.
struct ExtractPath {
  std::vector<std::string> folders;
  std::string name;
};

// Splits `folderLine` ("." or "a\b\") and checks every component and
// `name`. True with `path` filled when all are safe; otherwise false with
// `fault` saying which text is refused and why.
[[nodiscard]] bool CheckExtractPath(std::string_view folderLine, std::string_view name, ExtractPath* path,
                                    std::string* fault);

}  // namespace package

#endif  // QUORVEL_PACKAGE_EXTRACT_PATHS_H_
