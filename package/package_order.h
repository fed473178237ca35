// The order of a package's records: depth first, a folder's records at its
// name's place, and within each folder by name. Names are compared as the
// code page's bytes with the ASCII letters a-z taken as A-Z, every other
// byte as it is; a name that begins another comes first. Both builds sort
// each folder themselves, so that one tree packs the same bytes on every
// platform and file system.
#ifndef QUORVEL_PACKAGE_PACKAGE_ORDER_H_
#define QUORVEL_PACKAGE_PACKAGE_ORDER_H_

#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace package {

// Names in the package's code page. Names that differ only in the case of
// ASCII letters fall back to their bytes, so that the order is total and
// two builds of one tree agree.
bool PackageNameLess(std::string_view a, std::string_view b);

// A folder listing's entries in package order, by their names in the code
// page; names that do not convert come last, by their own bytes.
void SortInPackageOrder(std::vector<platform::FolderEntry>* entries);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_ORDER_H_
