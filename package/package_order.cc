/*
 * Compares names by their folded bytes, then by their raw bytes, and sorts one folder's entries in
 * place by that rule.
 */
#include "package/package_order.h"

#include <algorithm>

#include "base/ascii.h"

namespace package {

namespace {

bool CaseFoldedLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    unsigned char x = base::AsciiUpper(static_cast<unsigned char>(a[i]));
    unsigned char y = base::AsciiUpper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

bool PackageNameLess(std::string_view a, std::string_view b) {
  if (CaseFoldedLess(a, b)) return true;
  if (CaseFoldedLess(b, a)) return false;
  // Reached only when the folded names are equal: "Foo" precedes "foo", 0x46 before 0x66.
  return a < b;
}

void SortInPackageOrder(std::vector<platform::FolderEntry>* entries) {
  std::sort(entries->begin(), entries->end(),
            [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
              if (a.nameConverts != b.nameConverts) return a.nameConverts;
              if (!a.nameConverts) return a.name < b.name;
              return PackageNameLess(a.packageName, b.packageName);
            });
}

}  // namespace package
