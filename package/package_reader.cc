/*
 * Turns a stream of bytes into a checked header and checked records. A PackageSource supplies the
 * bytes, Fill gathers them in one buffer, and ReadLine and ReadData take them from begin_ on;
 * bufferOffset_ + begin_ is the package offset of the next unread byte, from which each fault gets
 * its position. Calls run ReadHeader, then Next for each record, with the data read, skipped or
 * restarted in between; Next skips what was not taken. A fault is kept in fault_ and makes the
 * record and data calls return false until Rewind clears it.
 */
#include "package/package_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "package/display_text.h"
#include "package/entry_name.h"
#include "package/package_kind.h"
#include "package/staging_buffer.h"

namespace package {

namespace {

std::string Quoted(const std::string& shown) { return "\"" + shown + "\""; }

// Why header line 3, as UTF-8, is not what a build writes there: "sound",
// "." or a category's word, a slash and an item folder's name that passes
// the name rule, the game placing the content by it; "" when it is.
std::string ContentPathFault(std::string_view text) {
  std::string_view item;
  const KindRow* row = KindOfContentPath(text, &item);
  if (row == nullptr) {
    std::string words;
    for (const KindRow& each : kKindRows) {
      if (!ContentPathNamesItem(each.kind)) continue;
      words += (words.empty() ? "" : ", ") + std::string(each.categoryWord);
    }
    return "is neither \"" + std::string(RowOf(PackageKind::sound).categoryWord) +
           "\", \".\" nor a category (" + words + "), a slash and a name";
  }
  // Only a category's row has a name to check. With "outings/.." the row is found and NameFault
  // refuses the "..", while "maps/Lake" finds no row and is answered above.
  if (!ContentPathNamesItem(row->kind)) return "";
  std::string why = NameFault(item);
  return why.empty() ? "" : "holds a name that " + why;
}

constexpr size_t DecimalDigits(uint64_t value) { return value < 10 ? 1 : 1 + DecimalDigits(value / 10); }

// Decimal digits only, no sign, blank or leading zero, 1 to kMaxFileSize;
// a line longer than kMaxFileSize's digits is too large before it overflows.
bool ParseSize(std::string_view line, uint64_t* size) {
  // With a limit of 20000000 a line of nine or more characters stops here, so the loop takes in
  // eight digits at most, and 99999999 is far inside 64 bits.
  if (line.empty() || line[0] == '0' || line.size() > DecimalDigits(kMaxFileSize)) return false;
  uint64_t value = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = value;
  // Eight digits can still be over the limit, as in 20000001. *size is written by then, so it
  // counts only when the result is true.
  return value <= kMaxFileSize;
}

}  // namespace

// The count is capped at the bytes still ahead, so position_ cannot pass the end; a call made
// there gives 0, which Fill takes for the end of the package.
bool MemorySource::Read(char* buffer, size_t capacity, size_t* count, std::string*) {
  *count = std::min(capacity, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, *count);
  position_ += *count;
  return true;
}

bool MemorySource::Rewind(std::string*) {
  position_ = 0;
  return true;
}

bool MemorySource::Skip(uint64_t count, uint64_t* skipped, std::string*) {
  *skipped = std::min<uint64_t>(count, bytes_.size() - position_);
  position_ += static_cast<size_t>(*skipped);
  return true;
}

bool FileSource::Open(const std::string& path, std::string* error) {
  if (file_.Open(path, error)) return true;
  *error = "cannot read " + DisplayText(path) + ": " + *error;
  return false;
}

bool FileSource::Read(char* buffer, size_t capacity, size_t* count, std::string* error) {
  return file_.Read(buffer, capacity, count, error);
}

bool FileSource::Rewind(std::string* error) { return file_.Rewind(error); }

bool FileSource::Skip(uint64_t count, uint64_t* skipped, std::string* error) {
  return file_.Skip(count, skipped, error);
}

std::string PackageRecord::ShownPath() const {
  std::string path = RecordPath(folders, name);
  // Most names are plain printable ASCII, which shows as it is.
  bool plain = std::all_of(path.begin(), path.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  return plain ? path : DisplayPackageText(path);
}

std::string PackageRecord::Describe() const {
  return "record " + std::to_string(number) + " (" + ShownPath() + ")";
}

// A size below two of the longest lines with their line feeds is raised to that: with 259-byte
// lines even 1 becomes 520. ReadLine counts on it, since a line still without its line feed must
// leave Fill room to read more.
PackageReader::PackageReader(PackageSource* source, const platform::CodePage* codePage, size_t bufferSize)
    : source_(source),
      codePage_(codePage),
      capacity_(std::max<size_t>(bufferSize, 2 * (kMaxLineLength + 1))) {
  // The extra bytes let buffer_ move up to a cache line boundary and still have capacity_ bytes
  // behind it. storage_ owns the memory; buffer_ only points into it.
  storage_.reset(new char[capacity_ + kCacheLineSize - 1]);
  buffer_ = CacheLineAligned(storage_.get());
  // Every code page a package may use keeps ASCII as it is, but a number
  // may name one that does not; only then is every name converted.
  std::string printable, text;
  for (char c = ' '; c < 0x7F; ++c) printable += c;
  asciiKept_ = codePage_->ToUtf8(printable, &text) && text == printable;
}

// One byte from 0x80 on sends the whole string to the code page, because it may be a lead byte
// whose second byte looks like ASCII, as in 0x95 0x5C. False means the bytes are no text in that
// code page.
bool PackageReader::ToText(std::string_view stored, std::string* text) const {
  if (asciiKept_ && std::all_of(stored.begin(), stored.end(), [](char c) { return (c & 0x80) == 0; })) {
    text->assign(stored.data(), stored.size());
    return true;
  }
  return codePage_->ToUtf8(stored, text);
}

std::string PackageReader::DescribeStored(uint64_t number, const std::string& folderLine,
                                          const std::string& nameLine) const {
  return "record " + std::to_string(number) + " (" + Shown(RecordPath(folderLine, nameLine)) + ")";
}

PackageReader::~PackageReader() = default;

// Returns false so that a check can end in one statement. It clears unreadable, so FailToRead has
// to call it first and set the flag afterwards.
bool PackageReader::Fail(uint64_t offset, std::string message) {
  failed_ = true;
  fault_.offset = offset;
  fault_.message = std::move(message);
  fault_.unreadable = false;
  return false;
}

bool PackageReader::FailToRead(uint64_t offset, std::string reason) {
  Fail(offset, std::move(reason));
  fault_.unreadable = true;
  return false;
}

std::string PackageReader::Shown(std::string_view stored) const {
  std::string text;
  return DisplayPackageText(ToText(stored, &text) ? std::string_view(text) : stored);
}

// Moves the unread bytes to the front, then appends what a single Read gives, which may be less
// than the free room, so callers look again at what they have. The move shifts the bytes under
// pieces handed out earlier. True does not promise new bytes: nothing is read when the buffer is
// full or the source has ended.
bool PackageReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    bufferOffset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_ || atEnd_) return true;
  size_t count = 0;
  std::string error;
  if (!source_->Read(buffer_ + end_, capacity_ - end_, &count, &error)) {
    return FailToRead(bufferOffset_ + end_, error);
  }
  if (count == 0) atEnd_ = true;
  end_ += count;
  return true;
}

// Clears the fault and the counts as well, so a reader that failed can be used again. The stream
// then stands at byte 0, so ReadHeader has to come before Next.
bool PackageReader::Rewind() {
  std::string error;
  if (!source_->Rewind(&error)) return FailToRead(0, "cannot go back to the start: " + error);
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  atEnd_ = false;
  dataLeft_ = 0;
  recordNumber_ = fileCount_ = byteTotal_ = 0;
  failed_ = false;
  fault_ = ReadFault();
  return true;
}

bool PackageReader::ReadLine(uint64_t number, const char* lineName, uint64_t* offset, std::string* line) {
  // Named only when a fault needs it: "header line 2", "record 3: name line".
  auto what = [&] {
    return number == 0 ? std::string(lineName) : "record " + std::to_string(number) + ": " + lineName;
  };
  // Each turn finds the line feed, reports a fault or asks for more bytes. Fill leaves
  // bufferOffset_ + begin_ unchanged, so *offset names the line's first byte however many refills
  // it takes.
  for (;;) {
    *offset = bufferOffset_ + begin_;
    size_t available = end_ - begin_;
    const char* start = buffer_ + begin_;
    // The search covers one byte more than the longest line: with a limit of 259 a line feed at
    // index 259 still ends a legal line, and 260 bytes without one are too many.
    const void* feed = std::memchr(start, '\n', std::min(available, kMaxLineLength + 1));
    if (feed) {
      size_t length = static_cast<size_t>(static_cast<const char*>(feed) - start);
      line->assign(start, length);
      begin_ += length + 1;
      return true;
    }
    if (available > kMaxLineLength) {
      return Fail(*offset, what() + " is longer than " + std::to_string(kMaxLineLength) + " bytes");
    }
    if (atEnd_) return Fail(*offset, what() + " has no line feed before the end of the package");
    if (!Fill()) return false;
  }
}

bool PackageReader::ReadHeader(PackageHeader* header) {
  const char* const expected[4] = {kFirstHeaderLine, nullptr, nullptr, kLastHeaderLine};
  std::string lines[4];
  uint64_t offsets[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    uint64_t& offset = offsets[i];
    std::string what = "header line " + std::to_string(i + 1);
    if (!ReadLine(0, what.c_str(), &offset, &lines[i])) return false;
    if (expected[i] && lines[i] != expected[i]) {
      return Fail(offset, what + " is " + Quoted(Shown(lines[i])) + ", not " + Quoted(expected[i]) +
                              ": not a package");
    }
  }
  // The names in lines 2 and 3 follow the records' rule for a 0x5C that is
  // part of a character: the build never writes one.
  const std::string inCodePage = "in code page " + std::to_string(codePage_->number());
  if (!PackageBytesFault(lines[1]).empty()) {
    return Fail(offsets[1], "header line 2 " + Quoted(Shown(lines[1])) + " holds " +
                                PackageBytesFault(lines[1]) + " " + inCodePage);
  }
  std::string why, text;
  if (!ToText(lines[2], &text)) {
    why = "is not text " + inCodePage;
  } else {
    why = ContentPathFault(text);
  }
  // Looks at the stored bytes once the text has passed: 0x95 0x5C is one harmless character as
  // text in code page 932, yet holds the byte of a backslash.
  if (why.empty() && !PackageBytesFault(lines[2]).empty())
    why = "holds " + PackageBytesFault(lines[2]) + " " + inCodePage;
  if (!why.empty()) return Fail(offsets[2], "header line 3 " + Quoted(Shown(lines[2])) + " " + why);
  header->fileName = std::move(lines[1]);
  header->contentPath = std::move(lines[2]);
  return true;
}

bool PackageReader::CheckFolderLine(PackageRecord* record) {
  const std::string& line = record->folderLine;
  std::string text;
  if (!ToText(line, &text)) {
    return Fail(record->offset, Describe(*record) + ": folder line " + Quoted(Shown(line)) +
                                    " is not text in code page " + std::to_string(codePage_->number()));
  }
  if (line == kRootFolderLine) {
    record->folders.clear();
    return true;
  }
  auto refuse = [&](const std::string& why) {
    return Fail(record->offset,
                Describe(*record) + ": folder line " + Quoted(DisplayPackageText(text)) + " " + why);
  };
  std::string why = RootedPathFault(text);
  if (!why.empty()) return refuse(why);
  // A 0x5C that is part of a character (code page 932 and its like) reads
  // as a backslash to a reader of bytes: the build never writes one.
  if (std::count(line.begin(), line.end(), kFolderLineSeparator) !=
      std::count(text.begin(), text.end(), kFolderLineSeparator)) {
    // Example: 0x95 0x5C 0x5C holds two such bytes, while its text is one character and a single
    // backslash, so the counts are two against one.
    return refuse("holds " + PackageBytesFault(line) + " in code page " +
                  std::to_string(codePage_->number()));
  }
  if (text.empty() || text.back() != kFolderLineSeparator) {
    return refuse("is neither \".\" nor ends in a backslash");
  }
  // The record's strings are reused from record to record.
  folderNames_.clear();
  FolderLineNames(text, &folderNames_);
  size_t count = 0;
  for (std::string_view component : folderNames_) {
    why = NameFault(component);
    if (!why.empty()) return refuse("holds a name that " + why);
    // Strings left from the record before are overwritten, and new ones are added only for a
    // deeper path. The resize below drops the surplus: after "a\b\c\" the line "d\" writes one
    // name and cuts three to one.
    if (count == record->folders.size()) record->folders.emplace_back();
    record->folders[count++].assign(component.data(), component.size());
  }
  record->folders.resize(count);
  return true;
}

bool PackageReader::CheckName(PackageRecord* record, uint64_t offset) {
  const std::string& line = record->nameLine;
  if (!ToText(line, &record->name)) {
    return Fail(offset, Describe(*record) + ": name line " + Quoted(Shown(line)) +
                            " is not text in code page " + std::to_string(codePage_->number()));
  }
  // RootedPathFault goes first so that "/tmp/evil.txt" is called an absolute path, where NameFault
  // would speak of its byte 0x2F.
  std::string why = RootedPathFault(record->name);
  if (why.empty()) why = NameFault(record->name);
  if (why.empty() && !PackageBytesFault(line).empty()) {
    why = "holds " + PackageBytesFault(line) + " in code page " + std::to_string(codePage_->number());
  }
  if (why.empty()) return true;
  return Fail(offset, Describe(*record) + ": name line " + Quoted(DisplayText(record->name)) + " " + why);
}

bool PackageReader::CheckSizeLine(PackageRecord* record, const std::string& sizeLine, uint64_t offset) {
  if (ParseSize(sizeLine, &record->size)) return true;
  return Fail(offset, Describe(*record) + ": size line " + Quoted(DisplayText(sizeLine)) +
                          " is not a size from 1 to " + std::to_string(kMaxFileSize));
}

// False without a fault means that the package ended exactly where a record could begin, be it
// after a data block or after the header.
bool PackageReader::Next(PackageRecord* record) {
  if (failed_ || !SkipRemainingData()) return false;
  if (begin_ == end_ && !atEnd_ && !Fill()) return false;
  if (begin_ == end_) return false;
  // Raised before the lines are read, so that a fault in them names this record. fileCount_ goes
  // up only when all three lines have passed, though before the data is seen.
  record->number = ++recordNumber_;
  record->name.clear();
  record->size = 0;
  uint64_t nameOffset, sizeOffset;
  // All three lines are read before the first is checked, since the messages of the checks quote
  // both folder and name.
  if (!ReadLine(record->number, "folder line", &record->offset, &record->folderLine) ||
      !ReadLine(record->number, "name line", &nameOffset, &record->nameLine) ||
      !ReadLine(record->number, "size line", &sizeOffset, &sizeLine_)) {
    return false;
  }
  if (!CheckFolderLine(record) || !CheckName(record, nameOffset) ||
      !CheckSizeLine(record, sizeLine_, sizeOffset)) {
    return false;
  }
  dataLeft_ = record->size;
  dataStart_ = bufferOffset_ + begin_;
  // Kept for a message about the data, which the caller's record may not
  // outlive.
  dataFolderLine_ = record->folderLine;
  dataNameLine_ = record->nameLine;
  fileCount_ += 1;
  byteTotal_ += record->size;
  return true;
}

// Example: a block of 3000 bytes at byte 24 of the package, read from memory through a 1024-byte
// buffer, comes as 1000, 1024 and 976 bytes; the last piece is gathered whole because it fits.
bool PackageReader::ReadData(std::string_view* piece) {
  if (failed_ || dataLeft_ == 0) return false;
  size_t available = end_ - begin_;
  if (available < dataLeft_) {
    // A block that fits the buffer is gathered whole, so that it goes on
    // in one piece.
    if (dataLeft_ <= capacity_) {
      while (end_ - begin_ < dataLeft_ && !atEnd_) {
        if (!Fill()) return false;
      }
    } else if (available == 0 && !Fill()) {
      return false;
    }
    available = end_ - begin_;
    // Bytes of a block that is cut short are still handed out; the call after them finds none and
    // reports the fault.
    if (available == 0) return DataRunsOut();
  }
  size_t count = static_cast<size_t>(std::min<uint64_t>(available, dataLeft_));
  *piece = std::string_view(buffer_ + begin_, count);
  // The bytes stay in the buffer behind begin_ until it is refilled or dropped, which is what lets
  // RestartData step back.
  begin_ += count;
  dataLeft_ -= count;
  return true;
}

bool PackageReader::SkipRemainingData() {
  while (dataLeft_ > 0) {
    if (failed_) return false;
    size_t available = end_ - begin_;
    if (available < dataLeft_ && !atEnd_) {
      // What is buffered ends inside the block: drop it, and move past the
      // rest in the source without reading it where the source can.
      dataLeft_ -= available;
      bufferOffset_ += end_;
      begin_ = end_ = 0;
      uint64_t skipped = 0;
      std::string error;
      // The buffer is empty here, so the source stands at bufferOffset_ and skips from where the
      // buffered bytes ended. A skip that stops short leaves dataLeft_ above zero, and the Fill
      // below finds out whether bytes or the end follow.
      if (!source_->Skip(dataLeft_, &skipped, &error)) {
        return FailToRead(bufferOffset_, error);
      }
      bufferOffset_ += skipped;
      dataLeft_ -= skipped;
      available = 0;
      if (dataLeft_ == 0) break;
    }
    if (available == 0) {
      // Nothing of the buffer is needed any more: start it afresh.
      bufferOffset_ += end_;
      begin_ = end_ = 0;
      if (!Fill()) return false;
      if (end_ == 0) return DataRunsOut();
      continue;
    }
    size_t count = static_cast<size_t>(std::min<uint64_t>(available, dataLeft_));
    begin_ += count;
    dataLeft_ -= count;
  }
  return !failed_;
}

bool PackageReader::RestartData() {
  if (failed_) return false;
  // Bytes taken plus bytes left give the block's full size wherever reading stands: 2024 taken and
  // 976 left make 3000.
  const uint64_t size = bufferOffset_ + begin_ + dataLeft_ - dataStart_;
  // The first data byte is still buffered, so moving begin_ back is enough. The source is not
  // touched, which is why this works for a pipe too.
  if (dataStart_ >= bufferOffset_) {
    begin_ = static_cast<size_t>(dataStart_ - bufferOffset_);
    dataLeft_ = size;
    return true;
  }
  // The buffer has moved on: find the data in the source again.
  std::string error;
  if (!source_->Rewind(&error)) return FailToRead(dataStart_, "cannot go back to read it again: " + error);
  begin_ = end_ = 0;
  bufferOffset_ = 0;
  atEnd_ = false;
  while (bufferOffset_ < dataStart_) {
    uint64_t skipped = 0;
    if (!source_->Skip(dataStart_ - bufferOffset_, &skipped, &error)) return FailToRead(bufferOffset_, error);
    if (skipped == 0) return FailToRead(bufferOffset_, "it was cut short while it was read");
    bufferOffset_ += skipped;
  }
  // The counts were left alone on the way back, so the record is not counted twice.
  dataLeft_ = size;
  return true;
}

// Called once the buffer has run dry at the end of the source, so bufferOffset_ + end_ is the
// length of the package. A size line of 4 before "xyz" gives 4 bytes wanted and 3 left.
bool PackageReader::DataRunsOut() {
  uint64_t size = bufferOffset_ + begin_ + dataLeft_ - dataStart_;
  uint64_t left = bufferOffset_ + end_ - dataStart_;
  return Fail(dataStart_, DescribeStored(recordNumber_, dataFolderLine_, dataNameLine_) + ": data block of " +
                              std::to_string(size) + " bytes runs past the end of the package (" +
                              std::to_string(left) + " bytes left)");
}

std::string FaultText(const std::string& packagePath, const ReadFault& fault) {
  return DisplayText(packagePath) + (fault.unreadable ? ": cannot read at byte " : ": fault at byte ") +
         std::to_string(fault.offset) + ": " + fault.message;
}

}  // namespace package
