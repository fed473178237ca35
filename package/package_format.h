// The package file: a four-line header, then one record per packed file.
//
//   msg\n  <selected file name>\n  <content path>\n  sd\n
//   then per file:  <folder line>\n <name>\n <size>\n <size bytes of data>
//
// The folder line is "." for the walk root, otherwise "a\b\" style. Nothing
// follows the last data block: no count, index or trailer.
#ifndef QUORVEL_PACKAGE_PACKAGE_FORMAT_H_
#define QUORVEL_PACKAGE_PACKAGE_FORMAT_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace package {

// The package's own limits, the same on every platform.
constexpr size_t kMaxLineLength = 259;
constexpr uint64_t kMaxFileSize = 20000000;
// Header lines 1 and 4, the folder line of the item folder itself, and the
// separator that ends every other folder line's components.
constexpr char kFirstHeaderLine[] = "msg";
constexpr char kLastHeaderLine[] = "sd";
constexpr char kRootFolderLine[] = ".";
constexpr char kFolderLineSeparator = '\\';

// Folder lines and record paths are spelled here and nowhere else. A walk
// keeps the item folder's line empty; it is written as ".".

// The line of the folder `name` inside the folder whose line is `folderLine`.
std::string SubFolderLine(std::string_view folderLine, std::string_view name);
// The line as written: "." for the item folder.
std::string_view WrittenFolderLine(std::string_view folderLine);
// The folder names of a line, outermost first, appended to `names`; the
// item folder's line has none. Bytes after the last backslash are no name.
void FolderLineNames(std::string_view folderLine, std::vector<std::string_view>* names);
// A record's path: its folders' names and its own name, each but the last
// followed by a backslash ("maps\deep\c.dat").
std::string RecordPath(std::string_view folderLine, std::string_view name);
std::string RecordPath(const std::string* folders, size_t folderCount, std::string_view name);
inline std::string RecordPath(const std::vector<std::string>& folders, std::string_view name) {
  return RecordPath(folders.data(), folders.size(), name);
}

struct PackageHeader {
  std::string fileName;     // line 2: the selected file's name
  std::string contentPath;  // line 3
};

// Appends the header and records to an open binary stream. A failed write
// sticks: ok() stays false and error() says what failed.
//
// Made with a batch size, the writer gathers records in a buffer of its own
// and hands the stream large blocks; the stream is best unbuffered then, and
// Flush must be called before it is closed. Without, every call leaves its
// bytes in the stream.
class PackageWriter {
 public:
  explicit PackageWriter(std::FILE* stream, size_t batchSize = 0);

  bool WriteHeader(const PackageHeader& header);
  // `folderLine` empty stands for the walk root and is written as ".".
  bool WriteRecord(std::string_view folderLine, std::string_view name, const char* data, uint64_t size);
  // What a copy into the package's own file came to.
  enum class Copy {
    kWhole,        // the `size` bytes are there
    kDiscard,      // the bytes are not to stay: the record goes again
    kWriteFailed,  // the package's file took no more
  };
  // For data that reaches the file some other way (a file the system
  // copies): hands the batch to the stream, writes the record's lines
  // straight after it, then lets `copy` append the `size` data bytes to the
  // stream. kDiscard cuts the record away again, lines and all; a write
  // that failed, the copy's (`copy` sets `error`) or the writer's, sticks.
  // Returns what came of the record.
  Copy WriteCopiedRecord(std::string_view folderLine, std::string_view name, uint64_t size,
                         const std::function<Copy(std::FILE* stream, std::string* error)>& copy);

  // With a batch: writes a record's lines into the batch and returns where
  // its `size` data bytes go, so that a file can be read straight into the
  // package; nullptr when there is no batch or the record does not fit in
  // one. The record counts only once CommitRecord is called: any other call
  // first takes it back.
  char* ReserveRecord(std::string_view folderLine, std::string_view name, uint64_t size);
  void CommitRecord();

  // Hands the batch to the stream.
  bool Flush();

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string error);
  bool Put(const char* bytes, size_t count);
  bool PutLine(std::string_view text);
  bool PutRecordLines(std::string_view folderLine, std::string_view name, uint64_t size);

  std::FILE* stream_;
  std::unique_ptr<char[]> batch_;
  size_t batchSize_ = 0;
  size_t batchUsed_ = 0;
  size_t reserved_ = 0;  // bytes of the reserved record, not yet in batchUsed_
  bool ok_ = true;
  std::string error_;
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_PACKAGE_FORMAT_H_
