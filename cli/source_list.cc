/*
 * Reads the list file of each @ argument whole, splits its text into lines and appends the paths
 * where the argument stood. A list that cannot be read ends the expansion at once; one without
 * paths does not, provided something else names a path.
 */
#include "cli/source_list.h"

#include <cstring>

#include "package/display_text.h"
#include "platform/input_file.h"

namespace cli {

namespace {

bool ReadListFile(const std::string& path, std::string* text, std::string* error) {
  platform::InputFile file;
  bool read = file.Open(path, error);
  char buffer[1 << 16];
  size_t count = 0;
  while (read) {
    read = file.Read(buffer, sizeof buffer, &count, error);
    // A count of 0 is the end of the file, and leaves `read` true.
    if (!read || count == 0) break;
    // Text, which a NUL byte ends: what holds one is no list of paths (and
    // may never end, as /dev/zero).
    if (std::memchr(buffer, '\0', count) != nullptr) {
      *error = "it holds a NUL byte, which a list of paths never holds (is it UTF-16?)";
      read = false;
      break;
    }
    text->append(buffer, count);
  }
  // `error` holds the bare reason here, from the platform or from above, and gets the file's name
  // in front.
  if (!read) *error = "cannot read the list file " + package::DisplayText(path) + ": " + *error;
  return read;
}

}  // namespace

std::vector<std::string> SourcePathsIn(const std::string& text) {
  std::vector<std::string> paths;
  // A byte order mark from an editor on Windows is not part of the first path.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a final newline this passes the end of the text, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    paths.push_back(std::move(line));
  }
  return paths;
}

bool ExpandSourceArguments(const std::vector<std::string>& arguments, std::vector<std::string>* sources,
                           std::string* error) {
  for (const std::string& argument : arguments) {
    // An empty argument reads as '\0' here and goes in as a path.
    if (argument[0] != '@') {
      sources->push_back(argument);
      continue;
    }
    std::string text;
    if (!ReadListFile(argument.substr(1), &text, error)) return false;
    for (std::string& path : SourcePathsIn(text)) sources->push_back(std::move(path));
  }
  // Looks at the whole vector, so paths it held before the call count too.
  if (sources->empty()) {
    *error = "the list files name no source path";
    return false;
  }
  return true;
}

}  // namespace cli
