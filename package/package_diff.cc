#include "package/package_diff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "package/display_text.h"
#include "package/package_order.h"
#include "package/package_reader.h"
#include "package/paths.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/input_file.h"

namespace package {

namespace {

// The components of a record's path, folders first: the folder line "a\b\"
// and the name "c" give a, b, c.
void PathComponents(std::string_view folderLine, std::string_view name,
                    std::vector<std::string_view>* parts) {
  parts->clear();
  FolderLineNames(folderLine, parts);
  parts->push_back(name);
}

// The order a build writes records in, path by path.
bool PathLess(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), PackageNameLess);
}

// The first byte at which `stored` (handed over in pieces by `next`)
// and `data` differ, or the shorter size when one is the start of the
// other; UINT64_MAX when they are the same.
template <typename NextPiece>
uint64_t FirstDifference(NextPiece next, uint64_t storedSize, const char* data, uint64_t size) {
  uint64_t at = 0;
  uint64_t firstDifference = UINT64_MAX;
  std::string_view piece;
  while (firstDifference == UINT64_MAX && next(&piece)) {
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
  if (firstDifference == UINT64_MAX && storedSize != size) firstDifference = std::min(storedSize, size);
  return firstDifference;
}

// A sink that compares what a build hands it: files of 64 KiB and more are
// read whole, once, into a buffer kept for the largest.
class CompareSink : public RecordSink {
 public:
  CompareSink(const platform::CodePage* codePage, DiffResult* result)
      : codePage_(codePage), result_(result) {}

  bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                   uint64_t size) override {
    return Compare(WrittenFolderLine(folderLine), name, data, size);
  }

  RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                    platform::SourceFile& file, std::string* sourceError) override {
    if (!ok_) return RecordOutcome::kWriteFailed;
    // One file whole in memory: what the package holds of it comes in
    // pieces, compared in place.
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
    return Compare(WrittenFolderLine(folderLine), name, fileBuffer_.get(), size)
               ? RecordOutcome::kWritten
               : RecordOutcome::kWriteFailed;
  }

  bool ok() const override { return ok_; }
  // The record differences found, in the order found.
  std::vector<RecordDifference>& records() { return records_; }

 protected:
  virtual bool Compare(std::string_view folderLine, std::string_view name, const char* data,
                       uint64_t size) = 0;

  bool Fail() {
    ok_ = false;
    return false;
  }

  void Describe(std::string_view folderLine, std::string_view name, RecordDifference* difference) const {
    difference->folderLine.assign(folderLine);
    difference->nameLine.assign(name);
    std::string path = RecordPath(folderLine, name);
    std::string text;
    // What a build writes always converts back; the bytes are shown if not.
    difference->shownPath = DisplayPackageText(codePage_->ToUtf8(path, &text) ? text : path);
  }

  void CompareHeader(const PackageHeader& stored, const PackageHeader& built) {
    if (stored.fileName != built.fileName)
      result_->header.push_back({"file name", stored.fileName, built.fileName});
    if (stored.contentPath != built.contentPath)
      result_->header.push_back({"content path", stored.contentPath, built.contentPath});
  }

  void Report(RecordDifference difference) {
    result_->recordsDiffering += 1;
    records_.push_back(std::move(difference));
  }

  const platform::CodePage* codePage_;
  DiffResult* result_;
  bool ok_ = true;

 private:
  std::vector<RecordDifference> records_;
  std::unique_ptr<char[]> fileBuffer_;
  size_t fileBufferSize_ = 0;
};

// Stands where the package writer would, and compares every byte it is
// handed with the package read alongside, both in package order.
class ComparingSink : public CompareSink {
 public:
  ComparingSink(PackageReader* reader, const platform::CodePage* codePage, DiffResult* result)
      : CompareSink(codePage, result), reader_(reader) {}

  bool WriteHeader(const PackageHeader& built) override {
    PackageHeader stored;
    if (!reader_->ReadHeader(&stored)) return Fail();
    CompareHeader(stored, built);
    return NextStored();
  }

  // True once the package showed two records out of the order a build
  // writes them in: the differences found are then no guide.
  bool outOfOrder() const { return outOfOrder_; }

  // After the walk: what the package holds beyond the build's last record.
  bool Finish() {
    while (ok_ && haveStored_) {
      ReportRemoved();
      if (!NextStored()) break;
    }
    return ok_;
  }

 private:
  bool NextStored() {
    if (haveStored_) previousStored_.assign(storedParts_.begin(), storedParts_.end());
    bool hadStored = haveStored_;
    haveStored_ = reader_->Next(&stored_);
    if (!haveStored_ && reader_->failed()) return Fail();
    if (haveStored_) {
      PathComponents(stored_.folderLine, stored_.nameLine, &storedParts_);
      std::vector<std::string_view> previous(previousStored_.begin(), previousStored_.end());
      if (hadStored && !PathLess(previous, storedParts_)) outOfOrder_ = true;
    }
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

  bool Compare(std::string_view folderLine, std::string_view name, const char* data, uint64_t size) override {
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
      difference.builtSize = size;
      Report(difference);
      return true;
    }
    uint64_t firstDifference = FirstDifference(
        [this](std::string_view* piece) { return reader_->ReadData(piece); }, stored_.size, data, size);
    if (reader_->failed()) return Fail();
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
  bool haveStored_ = false;
  bool outOfOrder_ = false;
  PackageRecord stored_;
  std::vector<std::string_view> storedParts_, builtParts_;
  std::vector<std::string> previousStored_;
};

// For a package whose records are in another order: every record of the
// package by its folder and name line, and each built record compared with
// the one of its path, read from where it lies in the file.
class MatchingSink : public CompareSink {
 public:
  MatchingSink(platform::InputFile* file, const platform::CodePage* codePage, DiffResult* result)
      : CompareSink(codePage, result), file_(file) {}

  // Reads the package's header and indexes its records; false at a fault.
  bool Index(PackageReader* reader) {
    if (!reader->ReadHeader(&header_)) return false;
    PackageRecord record;
    while (reader->Next(&record)) {
      Stored stored;
      stored.record = record;
      stored.dataOffset = record.offset + record.folderLine.size() + record.nameLine.size() +
                          std::to_string(record.size).size() + 3;
      byPath_.emplace(record.folderLine + '\n' + record.nameLine, stored_.size());
      stored_.push_back(std::move(stored));
    }
    return !reader->failed();
  }

  bool WriteHeader(const PackageHeader& built) override {
    CompareHeader(header_, built);
    return true;
  }

  // After the walk: what only the package holds, in its order.
  void Finish() {
    for (Stored& stored : stored_) {
      if (stored.matched) continue;
      RecordDifference difference;
      difference.change = RecordChange::kRemoved;
      Describe(stored.record.folderLine, stored.record.nameLine, &difference);
      difference.shownPath = stored.record.ShownPath();
      difference.packageSize = stored.record.size;
      difference.packageOffset = stored.record.offset;
      Report(std::move(difference));
    }
  }

 private:
  struct Stored {
    PackageRecord record;
    uint64_t dataOffset = 0;
    bool matched = false;
  };

  bool Compare(std::string_view folderLine, std::string_view name, const char* data, uint64_t size) override {
    if (!ok_) return false;
    std::string key(folderLine);
    key.append(1, '\n').append(name);
    auto found = byPath_.find(key);
    if (found == byPath_.end() || stored_[found->second].matched) {
      RecordDifference difference;
      difference.change = RecordChange::kAdded;
      Describe(folderLine, name, &difference);
      difference.builtSize = size;
      Report(std::move(difference));
      return true;
    }
    Stored& stored = stored_[found->second];
    stored.matched = true;
    std::string error;
    if (!file_->SeekTo(stored.dataOffset, &error)) return Fail();
    uint64_t left = stored.record.size;
    bool failed = false;
    buffer_.resize(1 << 20);
    auto next = [&](std::string_view* piece) {
      if (left == 0) return false;
      size_t count = 0;
      if (!file_->Read(&buffer_[0], static_cast<size_t>(std::min<uint64_t>(left, buffer_.size())), &count,
                       &error) ||
          count == 0) {
        failed = true;
        return false;
      }
      left -= count;
      *piece = std::string_view(buffer_.data(), count);
      return true;
    };
    uint64_t firstDifference = FirstDifference(next, stored.record.size, data, size);
    if (failed) return Fail();
    if (firstDifference == UINT64_MAX) return true;
    RecordDifference difference;
    difference.change = RecordChange::kChanged;
    Describe(folderLine, name, &difference);
    difference.shownPath = stored.record.ShownPath();
    difference.packageSize = stored.record.size;
    difference.builtSize = size;
    difference.packageOffset = stored.record.offset;
    difference.firstDifference = firstDifference;
    Report(std::move(difference));
    return true;
  }

  platform::InputFile* file_;
  PackageHeader header_;
  std::vector<Stored> stored_;
  std::unordered_map<std::string, size_t> byPath_;
  std::string buffer_;
};

}  // namespace

DiffResult DiffPackage(const std::string& packagePath, const BuildPlan& plan, const DiffListener& listener) {
  DiffResult result;
  std::string error;
  const platform::CodePage& codePage = plan.codePage;
  FileSource source;
  if (!source.Open(packagePath, &error)) {
    result.error = error;
    return result;
  }
  std::vector<platform::FileIdentity> excluded(1);
  if (!platform::IdentifyFile(packagePath, &excluded[0])) excluded.clear();

  PackageReader reader(&source, &codePage);
  ComparingSink sink(&reader, &codePage, &result);
  BuildOptions options;
  options.outputFolder = FolderOf(packagePath);
  result.build = WalkBuild(plan, options, sink, excluded);
  if (sink.ok() && result.build.outcome != BuildOutcome::kFailed) sink.Finish();
  if (!sink.ok()) {
    const ReadFault& fault = reader.fault();
    result.packageFault = !fault.unreadable;
    result.faultOffset = fault.offset;
    result.faultMessage = fault.message;
    result.error = FaultText(packagePath, fault);
    return result;
  }
  if (result.build.outcome == BuildOutcome::kFailed || result.build.outcome == BuildOutcome::kNoStatus) {
    // A build refused after its header (an item folder that cannot be read)
    // makes no package: there is no header to differ.
    result.header.clear();
    result.error = result.build.statusText.empty() ? "the source path is empty" : result.build.statusText;
    return result;
  }
  std::vector<RecordDifference>* records = &sink.records();
  // Out of order, the side-by-side walk finds differences that are none:
  // the records are matched by their paths instead, in a walk of its own.
  platform::InputFile data;
  MatchingSink matching(&data, &codePage, &result);
  if (sink.outOfOrder()) {
    result = DiffResult();
    result.orderDiffers = true;
    if (!reader.Rewind() || !matching.Index(&reader) || !data.Open(packagePath, &error)) {
      result.error = DisplayText(packagePath) + ": cannot be read again: " + error;
      return result;
    }
    result.build = WalkBuild(plan, options, matching, excluded);
    if (!matching.ok()) {
      result.error = DisplayText(packagePath) + ": cannot be read again";
      return result;
    }
    if (result.build.outcome == BuildOutcome::kFailed || result.build.outcome == BuildOutcome::kNoStatus) {
      result.header.clear();
      result.error = result.build.statusText;
      return result;
    }
    matching.Finish();
    records = &matching.records();
  }
  for (const HeaderDifference& line : result.header)
    if (listener.header) listener.header(line);
  for (const RecordDifference& record : *records)
    if (listener.record) listener.record(record);
  if (result.orderDiffers && listener.order) listener.order();
  bool same = result.header.empty() && result.recordsDiffering == 0 && !result.orderDiffers;
  result.outcome = same ? DiffOutcome::kIdentical : DiffOutcome::kDifferent;
  return result;
}

}  // namespace package
