// The one reader of packages: it frames the header and the records from a
// stream in a fixed buffer, and it holds every rule a package must keep.
// list, verify and extract all read through it, so they accept and refuse
// the same packages and name the same byte offsets.
//
// Rules: header lines 1 and 4 are "msg" and "sd"; header line 3 is "sound",
// "." or a category's word, a slash and a name; no line is longer than
// kMaxLineLength bytes; a folder line is "." or names ending in a backslash;
// every folder and file name converts from the package's code page and
// passes NameFault; a size line is decimal digits from 1 to kMaxFileSize
// with no sign, blank or leading zero; every data block lies inside the
// file.
#ifndef QUORVEL_PACKAGE_PACKAGE_READER_H_
#define QUORVEL_PACKAGE_PACKAGE_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/package_format.h"
#include "platform/code_page.h"
#include "platform/input_file.h"

namespace package {

// Where a package's bytes come from, from the first byte on.
class PackageSource {
 public:
  virtual ~PackageSource() = default;
  // Up to `capacity` bytes; *count is 0 at the end.
  virtual bool Read(char* buffer, size_t capacity, size_t* count, std::string* error) = 0;
  virtual bool Rewind(std::string* error) = 0;
  // False where Rewind cannot work (a FIFO).
  virtual bool CanRewind() const = 0;
  // Moves past up to `count` bytes without reading them, stopping at the
  // end; *skipped is 0 where the source can only be read.
  virtual bool Skip(uint64_t count, uint64_t* skipped, std::string* error) = 0;
};

class MemorySource : public PackageSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  bool Read(char* buffer, size_t capacity, size_t* count, std::string* error) override;
  bool Rewind(std::string* error) override;
  bool CanRewind() const override { return true; }
  bool Skip(uint64_t count, uint64_t* skipped, std::string* error) override;

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

class FileSource : public PackageSource {
 public:
  // False with `error` naming `path` when it cannot be opened.
  bool Open(const std::string& path, std::string* error);
  bool Read(char* buffer, size_t capacity, size_t* count, std::string* error) override;
  bool Rewind(std::string* error) override;
  bool CanRewind() const override { return file_.seekable(); }
  bool Skip(uint64_t count, uint64_t* skipped, std::string* error) override;

 private:
  platform::InputFile file_;
};

// One record, checked. The stored lines are the code page's bytes; the
// folders and the file name are the same names as UTF-8.
struct PackageRecord {
  uint64_t number = 0;  // 1 for the first record
  uint64_t offset = 0;  // where its folder line begins
  std::string folderLine;
  std::string nameLine;
  std::vector<std::string> folders;
  std::string name;
  uint64_t size = 0;

  // The path inside the item as the package spells it, "maps\deep\c.dat",
  // as UTF-8 and escaped for a message.
  std::string ShownPath() const;
  // "record 3 (maps\lake.bin)"
  std::string Describe() const;
};

struct ReadFault {
  uint64_t offset = 0;
  std::string message;  // names the record or line it is about
  // The file could not be read there (a folder, a device error): not a
  // fault of its bytes, which were never seen. `message` is the reason.
  bool unreadable = false;
};

// "PKG: fault at byte N: message", the one way every reading verb and diff
// report a fault of the package file PKG; for a read that failed, "PKG:
// cannot read at byte N: reason".
std::string FaultText(const std::string& packagePath, const ReadFault& fault);

class PackageReader {
 public:
  // `source` and `codePage` must outlive the reader.
  // The buffer the verbs use: small enough to stay in the processor's
  // cache between the kernel's copy into it and the parsing of it.
  static constexpr size_t kDefaultBufferSize = size_t{128} << 10;

  PackageReader(PackageSource* source, const platform::CodePage* codePage,
                size_t bufferSize = kDefaultBufferSize);
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Reads and checks the four header lines; fileName and contentPath are
  // the stored lines.
  [[nodiscard]] bool ReadHeader(PackageHeader* header);
  // The next record, its data not read yet: false at the end of the
  // package or at a fault (failed() tells which). Data the caller did not
  // take is skipped, and checked to lie inside the file.
  [[nodiscard]] bool Next(PackageRecord* record);
  // The current record's data, in pieces that point into the reader's
  // buffer and stay valid until the next call; a record no larger than the
  // buffer comes in one piece. False after the last piece or at a fault.
  [[nodiscard]] bool ReadData(std::string_view* piece);
  // Skips what is left of the current record's data and checks that it
  // lies inside the file.
  [[nodiscard]] bool SkipRemainingData();

  // Back to the first byte of the current record's data, to read it again
  // from there: false at a fault, and where the source cannot go back
  // (CanRestartData) and the buffer no longer holds that byte.
  [[nodiscard]] bool RestartData();
  // True when RestartData never depends on the buffer.
  bool CanRestartData() const { return source_->CanRewind(); }

  // Starts again from the first byte of the source.
  [[nodiscard]] bool Rewind();

  bool failed() const { return failed_; }
  const ReadFault& fault() const { return fault_; }
  uint64_t fileCount() const { return fileCount_; }
  uint64_t byteTotal() const { return byteTotal_; }

  // A stored line as UTF-8 when it converts, escaped for a message.
  std::string Shown(std::string_view stored) const;

 private:
  bool Fill();
  bool ToText(std::string_view stored, std::string* text) const;
  // "record 3 (maps\lake.bin)" from the lines as stored, for messages.
  std::string DescribeStored(uint64_t number, const std::string& folderLine,
                             const std::string& nameLine) const;
  std::string Describe(const PackageRecord& record) const {
    return DescribeStored(record.number, record.folderLine, record.nameLine);
  }
  // `number` 0 for a header line, else the record's.
  bool ReadLine(uint64_t number, const char* what, uint64_t* offset, std::string* line);
  bool DataRunsOut();
  bool CheckFolderLine(PackageRecord* record);
  bool CheckName(PackageRecord* record, uint64_t offset);
  bool CheckSizeLine(PackageRecord* record, const std::string& sizeLine, uint64_t offset);
  bool Fail(uint64_t offset, std::string message);
  bool FailToRead(uint64_t offset, std::string reason);

  PackageSource* source_;
  const platform::CodePage* codePage_;
  std::unique_ptr<char[]> storage_;
  char* buffer_;  // capacity_ bytes of storage_, from a cache line on
  size_t capacity_;
  size_t begin_ = 0, end_ = 0;  // unread bytes in the buffer
  uint64_t bufferOffset_ = 0;   // the package offset of buffer_[0]
  bool atEnd_ = false;          // the source has given its last byte
  uint64_t dataLeft_ = 0;       // of the current record
  uint64_t dataStart_ = 0;
  std::string dataFolderLine_, dataNameLine_;
  bool asciiKept_ = false;
  uint64_t recordNumber_ = 0;
  uint64_t fileCount_ = 0, byteTotal_ = 0;
  bool failed_ = false;
  ReadFault fault_;
  std::string sizeLine_;
  std::vector<std::string_view> folderNames_;  // of the folder line being checked
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_READER_H_
