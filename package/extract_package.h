// The extract command: a package file becomes the files it holds, below a
// target folder. It mirrors BuildPackage, and like it checks everything
// before it writes anything: a first pass reads the whole package through
// the reader, which refuses any record that breaks the format's rules or
// names an unsafe path, and plans every path, refusing duplicates, paths
// that differ only in letter case and a file where another record needs a
// folder; only then does a second pass write.
#ifndef QUORVEL_PACKAGE_EXTRACT_PACKAGE_H_
#define QUORVEL_PACKAGE_EXTRACT_PACKAGE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace package {

// How far the writing pass has come.
struct ExtractProgress {
  uint64_t filesDone = 0, bytesDone = 0;
  uint64_t fileCount = 0, byteTotal = 0;  // of the whole package
};

struct ExtractRequest {
  std::string packagePath;
  // Empty for the default: the package's name without ".dat", in the
  // working directory.
  std::string targetFolder;
  bool overwrite = false;
  unsigned codePage = 0;  // the package's code page; 0 for the default
  // Recreate the item as a build needs it: the records go to
  // <target>/<category>/<item>/ (ItemLayoutFor), and the result names the
  // source path that builds the same package again.
  bool asItem = false;
  // Told after each record the writing pass has dealt with, written or left
  // alone; may be empty.
  std::function<void(const ExtractProgress&)> progress;
};

enum class ExtractOutcome {
  kComplete,       // every file written
  kSomeLeftAlone,  // written, but files that exist were left alone
  kNoFolder,       // no target folder was named and the default cannot be used
  kRefused,        // the package is damaged or unsafe: nothing written
  kFailed,         // writing failed or the package changed meanwhile
};

struct ExtractResult {
  ExtractOutcome outcome = ExtractOutcome::kRefused;
  std::string targetFolder;  // the folder written into
  uint64_t fileCount = 0;    // records in the package
  uint64_t filesWritten = 0;
  uint64_t bytesWritten = 0;
  // With asItem, once the package is checked: the source path that
  // builds it again, absolute (the target made so), UTF-8.
  std::string sourcePath;
  // Records a build of the extracted files would leave out or write
  // otherwise (a name of one byte, the item's ignore file, folders that
  // differ only in letter case), each "PKG: record N (path): why"; with
  // asItem such a record refuses the package instead.
  std::vector<std::string> rebuildDiffers;
  // With asItem: the header's selected file, which the package does not
  // hold (a build leaves an empty file out), was made empty.
  bool selectedFileMade = false;
  // For kNoFolder, kRefused and kFailed: what happened, naming the package,
  // folder or file it is about.
  std::string error;
};

// Where extract --item puts an item: category and item folder below the
// target and the selected file's name in the item folder, UTF-8. A build of
// <target>/<category>/<item>/<file> decides the package's kind again and
// writes the same header: the content path's own category and item for
// an outing, fish or food; for a combo, whose header says ".", the
// category "combo", which no kind test takes, and the item from the
// package's name combo_<item>.dat; for a sound, the category "sound" and
// an item folder named after the file's stem ("sound" when the stem cannot
// name a folder), with the file itself its one record.
struct ItemLayout {
  std::string categoryFolder, itemFolder, fileName;
};

// The layout for a package whose header lines 2 and 3 are `fileName` and
// `contentPath` (UTF-8) and whose file is `packagePath`. False with `fault`
// when no build could write that header again: a content path this
// program never writes, a name that fails the name rule, a combo whose
// package name does not tell its item.
[[nodiscard]] bool ItemLayoutFor(const std::string& fileName, const std::string& contentPath,
                                 const std::string& packagePath, ItemLayout* layout, std::string* fault);

// The default target folder of `packagePath`: its file name without ".dat".
// False with `fault` when the name does not end in ".dat" or what is left
// would not be a plain folder name.
[[nodiscard]] bool DefaultTargetFolder(const std::string& packagePath, std::string* folder,
                                       std::string* fault);

// Extracts the package. Each file that exists and is left alone is told to
// `leftAlone` as "path below the target: exists", as it is met.
[[nodiscard]] ExtractResult ExtractPackage(const ExtractRequest& request,
                                           const std::function<void(const std::string&)>& leftAlone);

}  // namespace package

#endif  // QUORVEL_PACKAGE_EXTRACT_PACKAGE_H_
