/*
 * Checks a package held in memory: four header lines, then records until the bytes run out, each a
 * folder line, a name line, a decimal size line and that many raw data bytes. One Scanner carries
 * the read position and writes a fault straight into the VerifyResult that VerifyPackage returns.
 * A failed step returns false and its callers pass that up at once, so nothing after the first
 * fault is read.
 */
#include "package/package_verifier.h"

#include "package/package_format.h"

namespace package {

namespace {

// Walks the package line by line; the first fault sticks.
class Scanner {
 public:
  Scanner(std::string_view bytes, VerifyResult* result) : bytes_(bytes), result_(result) {}

  // Hands out the line without its line feed; a carriage return stays in it. The position moves
  // only on success, so a fault points at the start of the line.
  bool ReadLine(const std::string& what, std::string_view* line) {
    size_t end = bytes_.find('\n', position_);
    size_t length = (end == std::string_view::npos ? bytes_.size() : end) - position_;
    if (length > kMaxLineLength) {
      return Fail(position_, what + " is " + std::to_string(length) + " bytes long, over " +
                                 std::to_string(kMaxLineLength));
    }
    if (end == std::string_view::npos) return Fail(position_, what + " has no line feed before the end");
    *line = bytes_.substr(position_, length);
    position_ = end + 1;
    return true;
  }

  // Overwrites whatever is stored; the first fault stays only because callers return right after.
  bool Fail(uint64_t offset, std::string fault) {
    result_->fault = std::move(fault);
    result_->faultOffset = offset;
    return false;
  }

  uint64_t position() const { return position_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }
  // Cannot wrap below zero: ReadLine stops at most one past the last byte, and CheckRecord
  // compares a size with left() before Skip, which does no check itself.
  uint64_t left() const { return bytes_.size() - position_; }
  void Skip(uint64_t count) { position_ += count; }

 private:
  std::string_view bytes_;
  VerifyResult* result_;
  uint64_t position_ = 0;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool CheckHeader(Scanner* scanner) {
  // A null entry lets any text through, though the line still needs its line feed and must fit the
  // length limit.
  static const char* const kExpected[4] = {"msg", nullptr, nullptr, "sd"};
  for (int i = 0; i < 4; ++i) {
    uint64_t offset = scanner->position();
    std::string_view line;
    if (!scanner->ReadLine("header line " + std::to_string(i + 1), &line)) return false;
    if (kExpected[i] && line != kExpected[i]) {
      return scanner->Fail(offset, "header line " + std::to_string(i + 1) + " is " + Quoted(line) + ", not " +
                                       Quoted(kExpected[i]));
    }
  }
  return true;
}

// Decimal digits only, no sign, blank or leading zero, 1 to kMaxFileSize.
bool ParseSizeLine(std::string_view line, uint64_t* size) {
  // Eight digits at most keep the value far below overflow, and refusing a leading zero also rules
  // out a size of 0.
  if (line.empty() || line[0] == '0' || line.size() > 8) return false;
  uint64_t value = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = value;
  return value <= kMaxFileSize;
}

bool CheckRecord(Scanner* scanner, VerifyResult* result) {
  uint64_t offset = scanner->position();
  std::string_view folderLine, name, sizeLine;
  if (!scanner->ReadLine("folder line", &folderLine)) return false;
  if (folderLine != "." && (folderLine.empty() || folderLine.back() != '\\')) {
    return scanner->Fail(offset,
                         "folder line " + Quoted(folderLine) + " is neither \".\" nor ends in a backslash");
  }
  if (!scanner->ReadLine("name line", &name)) return false;
  offset = scanner->position();
  if (!scanner->ReadLine("size line", &sizeLine)) return false;
  uint64_t size = 0;
  if (!ParseSizeLine(sizeLine, &size)) {
    return scanner->Fail(offset, "size line " + Quoted(sizeLine) + " of " + Quoted(name) +
                                     " is not a size from 1 to " + std::to_string(kMaxFileSize));
  }
  if (size > scanner->left()) {
    return scanner->Fail(scanner->position(), "data block of " + Quoted(name) + " (" + std::to_string(size) +
                                                  " bytes) runs past the end (" +
                                                  std::to_string(scanner->left()) + " bytes left)");
  }
  // The data is skipped unread, so line feeds inside it don't matter, and the next record starts
  // right behind it.
  scanner->Skip(size);
  result->fileCount += 1;
  result->byteTotal += size;
  return true;
}

}  // namespace

VerifyResult VerifyPackage(std::string_view bytes) {
  VerifyResult result;
  Scanner scanner(bytes, &result);
  if (!CheckHeader(&scanner)) return result;
  while (!scanner.AtEnd()) {
    if (!CheckRecord(&scanner, &result)) return result;
  }
  result.ok = true;
  return result;
}

}  // namespace package
