#include "package/temporary_package.h"

#include <random>
#include <vector>

#include "package/package_format.h"

namespace package {

namespace {

constexpr std::string_view kPrefix = "quorvel-";
constexpr std::string_view kSuffix = ".tmp";
// The random part: no author types sixteen hex digits by chance, so a name
// of this shape is a build's own.
constexpr size_t kRandomDigits = 16;

// Removes leading decimal digits from `text`; false when there are none.
bool SkipDigits(std::string_view* text) {
  size_t n = 0;
  while (n < text->size() && (*text)[n] >= '0' && (*text)[n] <= '9') ++n;
  text->remove_prefix(n);
  return n > 0;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string RandomPart() {
  static thread_local std::mt19937_64 generator{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                                std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t bits = generator();
  std::string part(kRandomDigits, '0');
  for (char& c : part) {
    c = kHex[bits & 0xF];
    bits >>= 4;
  }
  return part;
}

bool FitsLine(std::string_view line) { return line.size() <= kMaxLineLength; }

}  // namespace

bool IsTemporaryPackageName(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  if (!SkipDigits(&name) || name.empty() || name[0] != '-') return false;
  name.remove_prefix(1);
  if (name.size() != kRandomDigits + kSuffix.size() || name.substr(kRandomDigits) != kSuffix) return false;
  for (size_t i = 0; i < kRandomDigits; ++i) {
    if (!IsLowerHex(name[i])) return false;
  }
  return true;
}

bool BeginsAsBuildWritesIt(std::string_view head) {
  // Nothing yet: killed before its first batch reached the disk.
  if (head.empty()) return true;
  std::string_view first = kFirstHeaderLine;
  std::string_view last = kLastHeaderLine;
  // msg \n name \n content path \n sd \n, or the part of it that was written.
  for (int line = 0; line < 4; ++line) {
    size_t end = head.find('\n');
    std::string_view text = head.substr(0, end);
    if (line == 0 && first.substr(0, text.size()) != text) return false;
    if (line == 3 && last.substr(0, text.size()) != text) return false;
    if (!FitsLine(text)) return false;
    if (end == std::string_view::npos) return true;
    if (line == 0 && text != first) return false;
    if (line == 3) return text == last;
    head.remove_prefix(end + 1);
  }
  return true;
}

bool CreateTemporaryPackage(const std::string& folder, platform::TemporaryFile* file, std::string* error,
                            std::string* createdName) {
  const std::string process = std::to_string(platform::CurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(kPrefix) + process + "-" + RandomPart() + std::string(kSuffix);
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
    if (IsTemporaryPackageName(name)) platform::RemoveAbandonedFile(folder, name, BeginsAsBuildWritesIt);
  }
}

}  // namespace package
