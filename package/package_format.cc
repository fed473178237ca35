/*
 * Splits and joins folder lines, and writes a package as header lines followed by records, each a
 * folder, name and size line and then raw data. Bytes gather in an optional batch, which goes to
 * the stream when the next ones do not fit. A record is passed in whole, reserved in the batch for
 * the caller to fill and commit, or copied to the stream by a callback. A failed write stops all
 * later ones.
 */
#include "package/package_format.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/stream_position.h"

namespace package {

namespace {

// The size line's text, without its line feed.
std::string_view SizeText(uint64_t size, char (&text)[24]) {
  // 24 chars hold the 20 digits of the largest uint64_t and the terminator. The view points into
  // the caller's array.
  int length = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(size));
  return std::string_view(text, static_cast<size_t>(length));
}

// Checks no bounds: the caller has made room for the text and its line feed. Returning the place
// after them lets calls nest.
char* CopyLine(char* to, std::string_view text) {
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\n';
  return to + text.size() + 1;
}

}  // namespace

std::string SubFolderLine(std::string_view folderLine, std::string_view name) {
  std::string line(folderLine == kRootFolderLine ? std::string_view() : folderLine);
  line.append(name).push_back(kFolderLineSeparator);
  return line;
}

std::string_view WrittenFolderLine(std::string_view folderLine) {
  return folderLine.empty() ? std::string_view(kRootFolderLine) : folderLine;
}

// Appends views into folderLine, which must outlive them. Text after the last separator is not
// taken as a name.
void FolderLineNames(std::string_view folderLine, std::vector<std::string_view>* names) {
  if (folderLine == kRootFolderLine) return;
  size_t start = 0;
  for (size_t at = folderLine.find(kFolderLineSeparator); at != std::string_view::npos;
       at = folderLine.find(kFolderLineSeparator, start)) {
    names->push_back(folderLine.substr(start, at - start));
    start = at + 1;
  }
}

std::string RecordPath(std::string_view folderLine, std::string_view name) {
  std::string path(folderLine == kRootFolderLine ? std::string_view() : folderLine);
  // A folder line already ends in a separator, so the name follows directly.
  path.append(name);
  return path;
}

std::string RecordPath(const std::string* folders, size_t folderCount, std::string_view name) {
  std::string path;
  for (size_t i = 0; i < folderCount; ++i) path.append(folders[i]).push_back(kFolderLineSeparator);
  path.append(name);
  return path;
}

PackageWriter::PackageWriter(std::FILE* stream, size_t batchSize)
    : stream_(stream), batch_(batchSize > 0 ? new char[batchSize] : nullptr), batchSize_(batchSize) {}

bool PackageWriter::Flush() {
  reserved_ = 0;
  if (!ok_) return false;
  size_t count = batchUsed_;
  // Cleared before the write, so a failed batch is never written twice.
  batchUsed_ = 0;
  if (count > 0 && std::fwrite(batch_.get(), 1, count, stream_) != count) {
    return Fail(std::strerror(errno));
  }
  return true;
}

bool PackageWriter::Put(const char* bytes, size_t count) {
  reserved_ = 0;
  if (!ok_) return false;
  if (batch_) {
    if (count > batchSize_ - batchUsed_ && !Flush()) return false;
    // With 90 of 100 bytes used, 20 more flush the 90 and are then batched; 150 more flush too,
    // but go straight to the stream.
    if (count <= batchSize_ - batchUsed_) {
      std::memcpy(batch_.get() + batchUsed_, bytes, count);
      batchUsed_ += count;
      return true;
    }
  }
  if (count > 0 && std::fwrite(bytes, 1, count, stream_) != count) {
    return Fail(std::strerror(errno));
  }
  return true;
}

// Null means the record cannot be batched or the writer has failed. Otherwise the caller fills
// `size` bytes at the result and commits before any other write, which would drop the reservation.
char* PackageWriter::ReserveRecord(std::string_view folderLine, std::string_view name, uint64_t size) {
  reserved_ = 0;
  if (!ok_ || !batch_) return nullptr;
  char sizeText[24];
  std::string_view sizeLine = SizeText(size, sizeText);
  std::string_view folder = WrittenFolderLine(folderLine);
  size_t lines = folder.size() + name.size() + sizeLine.size() + 3;
  // Subtracting keeps a huge size from overflowing the sum. Folder ".", name "a.txt" and size 5
  // need 10 bytes of lines, 15 in all.
  if (lines > batchSize_ || size > batchSize_ - lines) return nullptr;
  size_t length = lines + static_cast<size_t>(size);
  if (length > batchSize_ - batchUsed_ && !Flush()) return nullptr;
  char* at = batch_.get() + batchUsed_;
  at = CopyLine(CopyLine(CopyLine(at, folder), name), sizeLine);
  reserved_ = length;
  return at;
}

void PackageWriter::CommitRecord() {
  batchUsed_ += reserved_;
  reserved_ = 0;
}

bool PackageWriter::PutLine(std::string_view text) { return Put(text.data(), text.size()) && Put("\n", 1); }

bool PackageWriter::WriteHeader(const PackageHeader& header) {
  return PutLine(kFirstHeaderLine) && PutLine(header.fileName) && PutLine(header.contentPath) &&
         PutLine(kLastHeaderLine);
}

bool PackageWriter::Fail(std::string error) {
  ok_ = false;
  error_ = std::move(error);
  return false;
}

bool PackageWriter::PutRecordLines(std::string_view folderLine, std::string_view name, uint64_t size) {
  char sizeText[24];
  return PutLine(WrittenFolderLine(folderLine)) && PutLine(name) && PutLine(SizeText(size, sizeText));
}

bool PackageWriter::WriteRecord(std::string_view folderLine, std::string_view name, const char* data,
                                uint64_t size) {
  return PutRecordLines(folderLine, name, size) && Put(data, static_cast<size_t>(size));
}

PackageWriter::Copy PackageWriter::WriteCopiedRecord(
    std::string_view folderLine, std::string_view name, uint64_t size,
    const std::function<Copy(std::FILE* stream, std::string* error)>& copy) {
  uint64_t recordStart = 0;
  std::string error;
  // The batch must be out first, or the position read next would not be the record's start.
  if (!Flush()) return Copy::kWriteFailed;
  if (!platform::TellStream(stream_, &recordStart, &error)) {
    Fail(error);
    return Copy::kWriteFailed;
  }
  // The second flush puts the lines ahead of the data that the callback writes directly to the
  // stream.
  if (!PutRecordLines(folderLine, name, size) || !Flush()) return Copy::kWriteFailed;
  const Copy copied = copy(stream_, &error);
  if (copied == Copy::kWhole) return copied;
  if (copied == Copy::kWriteFailed) {
    Fail(error);
    return copied;
  }
  // Lines without their whole data would make the rest of the package
  // unreadable: nothing of the record may stay.
  if (!platform::TruncateStream(stream_, recordStart, &error)) {
    Fail(error);
    return Copy::kWriteFailed;
  }
  // The writer stays usable here, so the caller can go on with the next record.
  return copied;
}

}  // namespace package
