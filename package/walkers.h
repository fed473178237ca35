// The walkers that append file records to an open package: one walks the
// item folder's tree, the other packs the one selected file of a sound.
#ifndef QUORVEL_PACKAGE_WALKERS_H_
#define QUORVEL_PACKAGE_WALKERS_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "package/ignore_rules.h"
#include "package/omissions.h"
#include "package/package_format.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

namespace package {

// How a walk learns each file it would pack, as its sink asks.
enum class FileCheck {
  kRead,     // opened and read into the sink: a build, a comparison
  kOpen,     // opened as a build opens it, never read: a dry run
  kListing,  // the listing's size alone, nothing opened: the size estimate
};

enum class RecordOutcome {
  kWritten,
  kSourceFailed,   // the file could not be read whole; nothing of the record stays
  kSourceChanged,  // something wrote to the file while it was copied; nothing stays
  kWriteFailed,    // the package could not be written; the sink has failed
};

// What a walk hands the header and its records to, in package order: the
// package file (PackageSink), or anything else that wants exactly the
// bytes a build writes, such as a comparison with a package on disk. A
// failure sticks: ok() stays false and the walk stops.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  virtual bool WriteHeader(const PackageHeader& header) = 0;
  // `folderLine` empty stands for the walk root and is written as ".".
  virtual bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                           uint64_t size) = 0;
  // The same record with its data read from the open `file`, whose size()
  // it announces. When the file cannot be read whole or is written to
  // meanwhile, nothing of the record counts: the sink stays ok and
  // `sourceError` says why.
  virtual RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                            platform::SourceFile& file, std::string* sourceError) = 0;
  // Where the sink can, a place for the record's `size` data bytes, so that
  // a file can be read straight into it; the record counts only once
  // CommitRecord is called. nullptr: the walk reads the file itself and
  // calls WriteRecord.
  virtual char* ReserveRecord(std::string_view, std::string_view, uint64_t) { return nullptr; }
  virtual void CommitRecord() {}
  // A sink that takes records without their data gets each record through
  // WriteRecord without data, the file only opened (kOpen) or not even
  // that (kListing).
  virtual FileCheck fileCheck() const { return FileCheck::kRead; }

  virtual bool ok() const = 0;
};

// The package file as a walk's sink: records go to `writer`, and a large
// file's data straight from the file to the writer's stream.
class PackageSink : public RecordSink {
 public:
  explicit PackageSink(PackageWriter& writer) : writer_(writer) {}

  bool WriteHeader(const PackageHeader& header) override { return writer_.WriteHeader(header); }
  bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                   uint64_t size) override {
    return writer_.WriteRecord(folderLine, name, data, size);
  }
  // A record whose file fails or changes is cut off the stream again.
  RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                    platform::SourceFile& file, std::string* sourceError) override;
  char* ReserveRecord(std::string_view folderLine, std::string_view name, uint64_t size) override {
    return writer_.ReserveRecord(folderLine, name, size);
  }
  void CommitRecord() override { writer_.CommitRecord(); }
  bool ok() const override { return writer_.ok(); }

 private:
  PackageWriter& writer_;
};

// Files of at least this many bytes go from file to package without a stop
// in this process's memory; smaller ones are read whole first and batched,
// which costs fewer system calls.
constexpr uint64_t kDirectCopyMinimumSize = 64 * 1024;

// What a walk appends to, what it must never pack, and what it learns on
// the way.
struct WalkContext {
  WalkContext(RecordSink& sink, const platform::CodePage& codePage) : sink(sink), codePage(codePage) {}

  // The package file, or whatever else takes the records.
  RecordSink& sink;
  // Names inside the package are written in this code page.
  const platform::CodePage& codePage;

  // The folder the package is written into and the package's name there:
  // in that folder neither the package nor any temporary package is packed,
  // whoever is writing it.
  platform::FileIdentity outputFolder;
  bool hasOutputFolder = false;
  std::string packageFileName;
  // Files never packed wherever they are met: the package being written and
  // the one it replaces, by identity.
  std::vector<platform::FileIdentity> excluded;
  // When set, the walk stops before the next file, and a wait for a file to
  // settle ends; the package is then not worth keeping.
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled() const { return cancel != nullptr && cancel->load(); }

  // Each file or folder left out, as "path: reason": not packed, and named
  // by every build. (What a build passes over it names nowhere.)
  std::vector<std::string> leftOut;
  // Set when the walk root itself cannot be walked or packed; then nothing
  // of the walk is worth a package.
  std::string rootProblem;
  size_t filesPacked = 0;
  uint64_t bytesPacked = 0;
  // Told the size of each file once its record is in, on the walking
  // thread; may be empty.
  std::function<void(uint64_t size)> filePacked;

  // The item folder's ignore rules, or null; paths are matched relative
  // to `itemRoot`, which is empty for a sound. An ignored entry is neither
  // entered nor packed, and is the author's choice rather than an
  // omission: it goes to `ignored`.
  const IgnoreRules* ignore = nullptr;
  std::string itemRoot;
  std::vector<IgnoredEntry> ignored;
  // For a dry run: every entry left out or passed over goes to
  // `omissions`, and `hints` names the entries that look like work files
  // and are not ignored.
  bool reportOmissions = false;
  std::vector<Omission> omissions;
  std::vector<WorkFileHint> hints;
};

// Packs every file of the tree below `root` (ending in the separator) in
// package order, depth first. Passed over without a word: names of one
// byte, empty files, the package and temporary packages in the output
// folder, and the ignore file in the walk root. What the ignore rules match
// goes to context.ignored. Every other entry that cannot be packed is left
// out and named in context.leftOut: among them a package of this item met
// in its own tree, and a name that differs only in letter case from one
// this folder packed before it. `relativeFolder` is the folder line of files
// directly in `root`, in the package's code page; empty stands for the walk
// root.
void WriteFolderRecords(const std::string& root, WalkContext& context, const std::string& relativeFolder);

// The walker of a sound: packs the one selected file, `selectedFilePath`,
// and never lists a folder. When it names no file that can be packed (a
// folder, an empty file, nothing), context.rootProblem says why.
void WriteMatchRecords(const std::string& selectedFilePath, WalkContext& context,
                       const std::string& relativeFolder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_WALKERS_H_
