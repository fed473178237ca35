#include "package/paths.h"

#include <string_view>

#include "platform/file_system.h"

namespace package {

namespace {

// Where the name after the last separator begins.
size_t NameStart(const std::string& path, size_t end) {
  while (end > 0 && !platform::IsPathSeparator(path[end - 1])) --end;
  return end;
}

}  // namespace

std::string WorkingFolder() { return std::string(".") + platform::kPathSeparator; }

std::string AsFolderPrefix(std::string folder) {
  if (!folder.empty() && !platform::IsPathSeparator(folder.back())) folder += platform::kPathSeparator;
  return folder;
}

std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path, path.size())); }

std::string BaseName(const std::string& path) { return path.substr(NameStart(path, path.size())); }

std::string ParentFolder(const std::string& folder) {
  size_t end = folder.size();
  if (end > 0 && platform::IsPathSeparator(folder[end - 1])) --end;
  if (end == 0) return folder;
  size_t cut = NameStart(folder, end);
  if (cut > 0) return folder.substr(0, cut);
  // A relative path ends in the working directory, which is its own parent.
  std::string_view last(folder.data(), end);
  return last == "." ? folder : WorkingFolder();
}

}  // namespace package
