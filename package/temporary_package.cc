#include "package/temporary_package.h"

#include <vector>

namespace package {

namespace {

constexpr std::string_view kPrefix = "quorvel-";
constexpr std::string_view kSuffix = ".tmp";

// Removes leading decimal digits from `text`; false when there are none.
bool SkipDigits(std::string_view* text) {
  size_t n = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9') ++n;
  text->remove_prefix(n);
  return n > 0;
}

}  // namespace

bool IsTemporaryPackageName(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  if (!SkipDigits(&name) || name.empty() || name[0] != '-') return false;
  name.remove_prefix(1);
  return SkipDigits(&name) && name == kSuffix;
}

bool CreateTemporaryPackage(const std::string& folder, platform::TemporaryFile* file, std::string* error,
                            std::string* createdName) {
  const std::string process = std::to_string(platform::CurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(kPrefix) + process + "-" + std::to_string(attempt) + std::string(kSuffix);
    bool exists = false;
    if (file->Create(folder, name, &exists, error)) {
      if (createdName) *createdName = name;
      return true;
    }
    // Only a name already taken is worth another try; any other failure
    // would repeat with every name.
    if (!exists) return false;
  }
  *error = "no free temporary file name";
  return false;
}

void RemoveAbandonedPackages(const std::string& folder) {
  std::vector<std::string> names;
  if (!platform::ListNames(folder, &names)) return;
  for (const std::string& name : names) {
    if (IsTemporaryPackageName(name)) platform::RemoveAbandonedFile(folder, name);
  }
}

}  // namespace package
