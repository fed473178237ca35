// The plan of a build: everything the source path decides before a file
// is packed, made once and handed to the build, its size estimate, a dry
// run and a diff.
#ifndef QUORVEL_PACKAGE_BUILD_PLAN_H_
#define QUORVEL_PACKAGE_BUILD_PLAN_H_

#include <memory>
#include <string>
#include <string_view>

#include "package/ignore_rules.h"
#include "package/package_format.h"
#include "package/package_kind.h"
#include "platform/code_page.h"

namespace package {

enum class PlanStatus {
  kNoSourcePath,  // an empty source path: a build does nothing and says nothing
  kReady,         // a build may begin
  // The text cannot name a package: longer than a build takes, holding a
  // name the code page cannot hold exactly (or the platform has no such
  // code page), or no path the system can resolve.
  kTextRefused,
  kPathRefused,  // the path can make no package, whatever the files hold
  // The path makes a package, but the item folder's ignore file cannot be
  // read or holds a malformed line, which may be mended before a later
  // build.
  kIgnoreFileRefused,
};

// What a plan is made from besides the source path; a build, a dry run and
// a diff take everything else from the plan they are given.
struct PlanOptions {
  // The Windows code page of the names inside the package; 0 for the
  // platform's default (platform::CodePage::DefaultNumber).
  unsigned codePage = 0;
};

struct BuildPlan {
  PlanStatus status = PlanStatus::kNoSourcePath;
  // The status line of a build that refuses, naming the path or file;
  // empty when a build may begin or there is no source path.
  std::string refusal;
  // Open unless the platform has no such code page; names inside the
  // package are written in it.
  platform::CodePage codePage;
  // The source path as the system resolves it: absolute, with the
  // platform's separators, without "." and ".." or doubled separators, and
  // its names spelled as the file system stores them.
  std::string sourcePath;

  // Known when pathPlanned():
  PackageKind kind = PackageKind::combo;
  // The item folder, or for a sound the folder that holds the file; ends
  // with the separator, empty for the working directory.
  std::string folder;
  std::string fileName;  // the selected file's name
  std::string packageFileName;
  PackageHeader header;  // in the code page

  // Known when ready(): the item folder's ignore rules, for the folder kinds
  // whose folder has an ignore file that keeps anything out.
  std::shared_ptr<const IgnoreRules> ignore;

  bool ready() const { return status == PlanStatus::kReady; }
  bool pathPlanned() const { return ready() || status == PlanStatus::kIgnoreFileRefused; }
  // The whole tree below `folder` is packed, or else one file in it.
  bool packsFolder() const { return PacksItemFolder(kind); }
};

// Plans the build of `sourcePath` (UTF-8) in the code page of `options`:
// resolves the path as the system does, checks every name that reaches the
// package and that the selected file is there, and reads the item folder's
// ignore file. Apart from resolving the path, looking up its last names and
// that ignore file, only the names of the path are looked at.
[[nodiscard]] BuildPlan PlanBuild(std::string_view sourcePath, const PlanOptions& options = {});

// The folder that holds the item folder of a planned path, with its
// separator, where a package goes beside its item and never inside it; for
// a sound, the folder that holds the sound file. Empty when the path was
// not planned, or the item folder is a root and has no folder above it.
std::string FolderBesideItem(const BuildPlan& plan);

// Whether two plans build one item: the same kind from the same item
// folder, or for a sound the same file. Plans that were not made from a
// path are the same item when their paths are.
bool SameItem(const BuildPlan& a, const BuildPlan& b);

}  // namespace package

#endif  // QUORVEL_PACKAGE_BUILD_PLAN_H_
