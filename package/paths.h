// Path text as the packer builds and takes it apart: pure functions on
// strings, with the platform's separators (platform/file_paths.h) and no
// file system access.
#ifndef QUORVEL_PACKAGE_PATHS_H_
#define QUORVEL_PACKAGE_PATHS_H_

#include <string>

namespace package {

// "." and the separator: the working directory as a folder prefix.
std::string WorkingFolder();

// `folder` as a prefix for names in it: a separator added unless it ends in
// one; empty (the working directory) stays empty.
std::string AsFolderPrefix(std::string folder);

// The folder part of `path`, separator kept: "dir/" of "dir/pkg.dat", ""
// of "pkg.dat".
std::string FolderOf(const std::string& path);

// The name after the last separator: "pkg.dat" of "dir/pkg.dat"; `path`
// itself when it has no separator.
std::string BaseName(const std::string& path);

// The folder that holds `folder` (both ending with the separator); the
// working directory above a relative path's first folder, and `folder`
// itself for a root.
std::string ParentFolder(const std::string& folder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_PATHS_H_
