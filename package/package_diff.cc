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
#include "package/staging_buffer.h"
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

// The order a build writes records in, path by path. Two names that
// PackageNameLess orders neither way are the same bytes, so the names the
// paths share are passed over by comparing bytes alone.
bool PathLess(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return PackageNameLess(a[i], b[i]);
  }
  return a.size() < b.size();
}

// Files of the direct copy's size are compared a piece at a time: the
// piece of the file and the package reader's buffer stay in the
// processor's cache between the kernel's copy into them and the
// comparison, where a whole file of megabytes would not.
constexpr size_t kFilePieceSize = PackageReader::kDefaultBufferSize;

// The bytes a build would write for one record, in pieces: bytes in
// memory, or the open file read a piece at a time, never past its size.
class BuiltData {
 public:
  BuiltData(const char* data, uint64_t size) : data_(data), size_(size) {}
  BuiltData(platform::SourceFile* file, char* piece) : file_(file), piece_(piece), size_(file->size()) {}

  uint64_t size() const { return size_; }

  // The next piece; false after the last one, and when the file fails.
  bool Next(std::string_view* piece) {
    if (offset_ >= size_ || outcome_ != RecordOutcome::kWritten) return false;
    if (!file_) {
      *piece = std::string_view(data_, static_cast<size_t>(size_));
      offset_ = size_;
      return true;
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kFilePieceSize, size_ - offset_));
    if (!file_->ReadAt(offset_, piece_, count, &error_)) {
      outcome_ = RecordOutcome::kSourceFailed;
      return false;
    }
    *piece = std::string_view(piece_, count);
    offset_ += count;
    return true;
  }

  // Reads what the comparison left, then tells whether the file gave its
  // size() bytes whole and unchanged (kWritten): only then does the
  // comparison count. Asked again, it tells the same.
  RecordOutcome Finish() {
    if (finished_) return outcome_;
    finished_ = true;
    std::string_view rest;
    while (Next(&rest)) {
    }
    // Data of two versions would be a file that never was; fewer bytes
    // than announced from a file that changed is a change too.
    if (file_ && !file_->Unchanged()) {
      error_ = "changed while it was read";
      outcome_ = RecordOutcome::kSourceChanged;
    }
    return outcome_;
  }
  const std::string& error() const { return error_; }

 private:
  const char* data_ = nullptr;
  platform::SourceFile* file_ = nullptr;
  char* piece_ = nullptr;
  uint64_t size_ = 0, offset_ = 0;
  RecordOutcome outcome_ = RecordOutcome::kWritten;
  bool finished_ = false;
  std::string error_;
};

// The first byte at which the package's data (`storedSize` bytes, handed
// over in pieces by `nextStored`) and the built data differ, or the
// shorter size when one is the start of the other; UINT64_MAX when they
// are the same. Either side may end early, at a fault or a file that
// failed: the caller asks each side why before it trusts the result.
template <typename NextPiece>
uint64_t FirstDifference(NextPiece nextStored, uint64_t storedSize, BuiltData& built) {
  std::string_view stored, made;
  uint64_t at = 0;
  for (;;) {
    if (stored.empty() && !nextStored(&stored)) break;
    if (made.empty() && !built.Next(&made)) break;
    const size_t common = std::min(stored.size(), made.size());
    if (std::memcmp(stored.data(), made.data(), common) != 0) {
      const char* end = stored.data() + common;
      return at + static_cast<uint64_t>(std::mismatch(stored.data(), end, made.data()).first - stored.data());
    }
    stored.remove_prefix(common);
    made.remove_prefix(common);
    at += common;
  }
  return storedSize == built.size() ? UINT64_MAX : std::min(storedSize, built.size());
}

// A sink that compares what a build hands it: files of 64 KiB and more are
// read a piece at a time as the comparison goes, into one piece buffer.
class CompareSink : public RecordSink {
 public:
  CompareSink(const platform::CodePage* codePage, DiffResult* result)
      : codePage_(codePage), result_(result) {}

  bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                   uint64_t size) override {
    BuiltData built(data, size);
    return Compare(WrittenFolderLine(folderLine), name, built);
  }

  RecordOutcome WriteRecordFromFile(std::string_view folderLine, std::string_view name,
                                    platform::SourceFile& file, std::string* sourceError) override {
    if (!ok_) return RecordOutcome::kWriteFailed;
    if (!ReadsInPieces()) return CompareWholeFile(WrittenFolderLine(folderLine), name, file, sourceError);
    if (!piece_.data()) {
      *sourceError = "no memory to read it into";
      return RecordOutcome::kSourceFailed;
    }
    BuiltData built(&file, piece_.data());
    if (!Compare(WrittenFolderLine(folderLine), name, built)) return RecordOutcome::kWriteFailed;
    const RecordOutcome outcome = built.Finish();
    if (outcome != RecordOutcome::kWritten) *sourceError = built.error();
    return outcome;
  }

  bool ok() const override { return ok_; }
  // The record differences found, in the order found.
  std::vector<RecordDifference>& records() { return records_; }

 protected:
  // Compares one built record with the package's. `built` counts only once
  // its Finish says the file gave its bytes whole: until then nothing is
  // reported, and the package's side stays where the walk may read the file
  // again. False when the sink has failed.
  virtual bool Compare(std::string_view folderLine, std::string_view name, BuiltData& built) = 0;
  // False when the package's data of a record cannot be read a second time
  // (a FIFO), which a file read again after a change needs: each file is
  // then read whole before its comparison begins.
  virtual bool ReadsInPieces() const { return true; }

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
  // One file whole in memory, for a package read only once: what the
  // package holds of it comes in pieces, compared in place.
  RecordOutcome CompareWholeFile(std::string_view folderLine, std::string_view name,
                                 platform::SourceFile& file, std::string* sourceError) {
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
    BuiltData built(fileBuffer_.get(), size);
    return Compare(folderLine, name, built) ? RecordOutcome::kWritten : RecordOutcome::kWriteFailed;
  }

  std::vector<RecordDifference> records_;
  StagingBuffer piece_{kFilePieceSize};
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
    dataRead_ = false;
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

  bool ReadsInPieces() const override { return reader_->CanRestartData(); }

  bool Compare(std::string_view folderLine, std::string_view name, BuiltData& built) override {
    if (!ok_) return false;
    PathComponents(folderLine, name, &builtParts_);
    while (haveStored_ && PathLess(storedParts_, builtParts_)) {
      ReportRemoved();
      if (!NextStored()) return false;
    }
    if (!haveStored_ || stored_.folderLine != folderLine || stored_.nameLine != name) {
      if (built.Finish() != RecordOutcome::kWritten) return true;
      RecordDifference difference;
      difference.change = RecordChange::kAdded;
      Describe(folderLine, name, &difference);
      difference.builtSize = built.size();
      Report(difference);
      return true;
    }
    // A file read again after it changed meets the record's data from its
    // first byte again.
    if (dataRead_ && !reader_->RestartData()) return Fail();
    dataRead_ = true;
    uint64_t firstDifference = FirstDifference(
        [this](std::string_view* piece) { return reader_->ReadData(piece); }, stored_.size, built);
    if (reader_->failed()) return Fail();
    if (built.Finish() != RecordOutcome::kWritten) return true;
    if (firstDifference != UINT64_MAX) {
      RecordDifference difference;
      difference.change = RecordChange::kChanged;
      Describe(folderLine, name, &difference);
      difference.shownPath = stored_.ShownPath();
      difference.packageSize = stored_.size;
      difference.builtSize = built.size();
      difference.packageOffset = stored_.offset;
      difference.firstDifference = firstDifference;
      Report(difference);
    }
    return NextStored();
  }

  PackageReader* reader_;
  bool haveStored_ = false;
  bool dataRead_ = false;  // of the current stored record, by a comparison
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

  bool Compare(std::string_view folderLine, std::string_view name, BuiltData& built) override {
    if (!ok_) return false;
    std::string key(folderLine);
    key.append(1, '\n').append(name);
    auto found = byPath_.find(key);
    if (found == byPath_.end() || stored_[found->second].matched) {
      if (built.Finish() != RecordOutcome::kWritten) return true;
      RecordDifference difference;
      difference.change = RecordChange::kAdded;
      Describe(folderLine, name, &difference);
      difference.builtSize = built.size();
      Report(std::move(difference));
      return true;
    }
    Stored& stored = stored_[found->second];
    std::string error;
    if (!file_->SeekTo(stored.dataOffset, &error)) return Fail();
    uint64_t left = stored.record.size;
    bool failed = false;
    char* buffer = buffer_.data();
    if (!buffer) return Fail();
    auto next = [&](std::string_view* piece) {
      if (left == 0) return false;
      size_t count = 0;
      if (!file_->Read(buffer, static_cast<size_t>(std::min<uint64_t>(left, kFilePieceSize)), &count,
                       &error) ||
          count == 0) {
        failed = true;
        return false;
      }
      left -= count;
      *piece = std::string_view(buffer, count);
      return true;
    };
    uint64_t firstDifference = FirstDifference(next, stored.record.size, built);
    if (failed) return Fail();
    if (built.Finish() != RecordOutcome::kWritten) return true;
    stored.matched = true;
    if (firstDifference == UINT64_MAX) return true;
    RecordDifference difference;
    difference.change = RecordChange::kChanged;
    Describe(folderLine, name, &difference);
    difference.shownPath = stored.record.ShownPath();
    difference.packageSize = stored.record.size;
    difference.builtSize = built.size();
    difference.packageOffset = stored.record.offset;
    difference.firstDifference = firstDifference;
    Report(std::move(difference));
    return true;
  }

  platform::InputFile* file_;
  PackageHeader header_;
  std::vector<Stored> stored_;
  std::unordered_map<std::string, size_t> byPath_;
  StagingBuffer buffer_{kFilePieceSize};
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
