#include "package/package_diff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "package/entry_name.h"
#include "package/package_reader.h"
#include "package/paths.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/ntfs_order.h"

namespace package {

namespace {

std::string_view FolderLineOf(std::string_view folderLine) {
  return folderLine.empty() ? std::string_view(kRootFolderLine) : folderLine;
}

// The components of a record's path, folders first: the folder line "a\b\"
// and the name "c" give a, b, c. The item folder's "." gives none.
void PathComponents(std::string_view folderLine, std::string_view name,
                    std::vector<std::string_view>* parts) {
  parts->clear();
  if (folderLine != kRootFolderLine) {
    size_t start = 0;
    for (size_t at = folderLine.find(kFolderLineSeparator); at != std::string_view::npos;
         at = folderLine.find(kFolderLineSeparator, start)) {
      parts->push_back(folderLine.substr(start, at - start));
      start = at + 1;
    }
  }
  parts->push_back(name);
}

// The order a build writes records in: depth first, each folder's entries
// in NTFS order, a folder's records at its name's place. Names that NTFS
// order ties (letter case on Linux) fall back to their bytes, so that the
// order is total.
bool ComponentLess(std::string_view a, std::string_view b) {
  if (platform::NtfsNameLess(a.data(), a.size(), b.data(), b.size())) return true;
  if (platform::NtfsNameLess(b.data(), b.size(), a.data(), a.size())) return false;
  return a < b;
}

bool PathLess(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), ComponentLess);
}

// Stands where the package writer would, and compares every byte it is
// handed with the package read alongside.
class ComparingSink : public RecordSink {
 public:
  ComparingSink(PackageReader* reader, const platform::CodePage* codePage, const DiffListener& listener,
                DiffResult* result)
      : reader_(reader), codePage_(codePage), listener_(listener), result_(result) {}

  bool WriteHeader(const PackageHeader& built) override {
    PackageHeader stored;
    if (!reader_->ReadHeader(&stored)) return Fail();
    if (stored.fileName != built.fileName) ReportHeader({"file name", stored.fileName, built.fileName});
    if (stored.contentPath != built.contentPath)
      ReportHeader({"content path", stored.contentPath, built.contentPath});
    return NextStored();
  }

  bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                   uint64_t size) override {
    return Compare(FolderLineOf(folderLine), name, data, size);
  }

  RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                    platform::SourceFile& file, std::string* sourceError) override {
    if (!ok_) return RecordOutcome::kWriteFailed;
    // One file whole in memory: what the package holds of it comes in
    // pieces of the reader's buffer, compared in place.
    size_t size = static_cast<size_t>(file.size());
    if (size > fileBufferSize_) {
      fileBuffer_.reset(new (std::nothrow) char[size]);
      fileBufferSize_ = fileBuffer_ ? size : 0;
      if (!fileBuffer_) {
        *sourceError = "no memory to read it into";
        return RecordOutcome::kSourceFailed;
      }
    }
    std::string error;
    bool read = file.ReadAll(fileBuffer_.get(), &error);
    if (!file.Unchanged()) {
      *sourceError = "changed while it was read";
      return RecordOutcome::kSourceChanged;
    }
    if (!read) {
      *sourceError = error;
      return RecordOutcome::kSourceFailed;
    }
    return Compare(FolderLineOf(folderLine), name, fileBuffer_.get(), size) ? RecordOutcome::kWritten
                                                                            : RecordOutcome::kWriteFailed;
  }

  bool ok() const override { return ok_; }

  // After the walk: what the package holds beyond the build's last record.
  bool Finish() {
    while (ok_ && haveStored_) {
      ReportRemoved();
      if (!NextStored()) break;
    }
    return ok_;
  }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }

  bool NextStored() {
    haveStored_ = reader_->Next(&stored_);
    if (!haveStored_ && reader_->failed()) return Fail();
    if (haveStored_) PathComponents(stored_.folderLine, stored_.nameLine, &storedParts_);
    return true;
  }

  void ReportRemoved() {
    RecordDifference difference;
    difference.change = RecordChange::kRemoved;
    Describe(stored_.folderLine, stored_.nameLine, &difference);
    difference.shownPath = stored_.ShownPath();
    difference.packageSize = stored_.size;
    difference.packageOffset = stored_.offset;
    Report(difference);
  }

  static void Describe(std::string_view folderLine, std::string_view name, RecordDifference* difference) {
    difference->folderLine.assign(folderLine);
    difference->nameLine.assign(name);
  }

  // The path of a record that only the build has, which no reader has shown.
  std::string ShownBuiltPath(std::string_view folderLine, std::string_view name) const {
    std::string path = folderLine == kRootFolderLine ? std::string() : std::string(folderLine);
    path += name;
    std::string text;
    // What a build writes always converts back; the bytes are shown if not.
    return DisplayText(codePage_->ToUtf8(path, &text) ? text : path);
  }

  void ReportHeader(HeaderDifference difference) {
    if (listener_.header) listener_.header(difference);
    result_->header.push_back(std::move(difference));
  }

  void Report(const RecordDifference& difference) {
    result_->recordsDiffering += 1;
    if (listener_.record) listener_.record(difference);
  }

  bool Compare(std::string_view folderLine, std::string_view name, const char* data, uint64_t size) {
    if (!ok_) return false;
    PathComponents(folderLine, name, &builtParts_);
    while (haveStored_ && PathLess(storedParts_, builtParts_)) {
      ReportRemoved();
      if (!NextStored()) return false;
    }
    if (!haveStored_ || stored_.folderLine != folderLine || stored_.nameLine != name) {
      RecordDifference difference;
      difference.change = RecordChange::kAdded;
      Describe(folderLine, name, &difference);
      difference.shownPath = ShownBuiltPath(folderLine, name);
      difference.builtSize = size;
      Report(difference);
      return true;
    }
    uint64_t at = 0;
    uint64_t firstDifference = UINT64_MAX;
    std::string_view piece;
    while (firstDifference == UINT64_MAX && reader_->ReadData(&piece)) {
      uint64_t common = std::min<uint64_t>(piece.size(), size - std::min(size, at));
      if (common > 0 && std::memcmp(piece.data(), data + at, static_cast<size_t>(common)) != 0) {
        const char* end = piece.data() + common;
        firstDifference =
            at + static_cast<uint64_t>(std::mismatch(piece.data(), end, data + at).first - piece.data());
      } else if (common < piece.size()) {
        firstDifference = at + common;
      }
      at += piece.size();
    }
    if (reader_->failed()) return Fail();
    if (firstDifference == UINT64_MAX && stored_.size != size) firstDifference = std::min(stored_.size, size);
    if (firstDifference != UINT64_MAX) {
      RecordDifference difference;
      difference.change = RecordChange::kChanged;
      Describe(folderLine, name, &difference);
      difference.shownPath = stored_.ShownPath();
      difference.packageSize = stored_.size;
      difference.builtSize = size;
      difference.packageOffset = stored_.offset;
      difference.firstDifference = firstDifference;
      Report(difference);
    }
    return NextStored();
  }

  PackageReader* reader_;
  const platform::CodePage* codePage_;
  const DiffListener& listener_;
  DiffResult* result_;
  bool ok_ = true;
  bool haveStored_ = false;
  PackageRecord stored_;
  std::vector<std::string_view> storedParts_, builtParts_;
  std::unique_ptr<char[]> fileBuffer_;
  size_t fileBufferSize_ = 0;
};

}  // namespace

DiffResult DiffPackage(const DiffRequest& request, const DiffListener& listener) {
  DiffResult result;
  std::string error;
  platform::CodePage codePage;
  unsigned number = request.codePage != 0 ? request.codePage : platform::CodePage::DefaultNumber();
  if (!codePage.Open(number, &error)) {
    result.error = "code page " + std::to_string(number) + ": " + error;
    return result;
  }
  FileSource source;
  if (!source.Open(request.packagePath, &error)) {
    result.error = error;
    return result;
  }
  std::vector<platform::FileIdentity> excluded(1);
  if (!platform::IdentifyFile(request.packagePath, &excluded[0])) excluded.clear();

  PackageReader reader(&source, &codePage);
  ComparingSink sink(&reader, &codePage, listener, &result);
  BuildOptions options;
  options.codePage = request.codePage;
  options.outputFolder = FolderOf(request.packagePath);
  result.build = WalkBuild(request.sourcePath, options, sink, excluded);
  if (sink.ok() && result.build.outcome != BuildOutcome::kFailed) sink.Finish();
  if (!sink.ok()) {
    const ReadFault& fault = reader.fault();
    result.packageFault = true;
    result.faultOffset = fault.offset;
    result.faultMessage = fault.message;
    result.error = FaultText(request.packagePath, fault);
    return result;
  }
  if (result.build.outcome == BuildOutcome::kFailed || result.build.outcome == BuildOutcome::kNoStatus) {
    result.error = result.build.statusText.empty() ? "the source path is empty" : result.build.statusText;
    return result;
  }
  bool same = result.header.empty() && result.recordsDiffering == 0;
  result.outcome = same ? DiffOutcome::kIdentical : DiffOutcome::kDifferent;
  return result;
}

}  // namespace package
