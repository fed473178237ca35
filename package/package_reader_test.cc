/*
 * Feeds the reader packages built in memory or on disk and checks what it accepts, which fault it
 * names and at which byte. ReadWhole drives most tests: it reads the header, walks the records,
 * reads or skips their data and returns the result as a ReadOutcome to compare. Many cases run
 * with a tiny and a large buffer, since neither that nor the way the data is passed may change the
 * outcome. Where the state between calls matters, as with failing reads, Rewind and RestartData, a
 * test drives a PackageReader directly.
 */
#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::HeaderBytes;
using testing_support::RecordBytes;

// The smallest buffer the reader takes, which makes it refill inside lines
// and data blocks, and the buffer the verbs use.
const size_t kBufferSizes[] = {1, PackageReader::kDefaultBufferSize};

// EXPECT and not ASSERT, since a gtest ASSERT needs a function that returns void. A page that
// fails to open is still returned, with the failure on record.
platform::CodePage OpenCodePage(unsigned number) {
  platform::CodePage page;
  std::string error;
  EXPECT_TRUE(page.Open(number, &error)) << error;
  return page;
}

// Everything a reader makes of `bytes`.
struct ReadOutcome {
  bool ok = false;
  ReadFault fault;
  std::vector<std::string> paths;  // as ShownPath gives them
  std::string data;                // every record's data, in order
  // Counts the ReadData calls that gave data, which tells a block given whole from one given in
  // parts.
  size_t pieces = 0;
  uint64_t files = 0, total = 0;
};

// A source that can only be read, as a pipe.
class ReadOnlySource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  // Zero with a true result is the answer of a source that cannot move ahead, not an error;
  // SkipRemainingData then passes the data through Fill.
  bool Skip(uint64_t, uint64_t* skipped, std::string*) override {
    *skipped = 0;
    return true;
  }
};

// What is done with each record's data: read, or skipped, by moving past
// it in the source or, where the source cannot, by reading it.
enum class Data { kRead, kSkip, kSkipByReading };

// The page and the sources are declared before the reader because it keeps pointers to them. The
// sources hold views of bytes, which must stay alive for the whole call.
ReadOutcome ReadWhole(const std::string& bytes, size_t bufferSize, unsigned codePage = 1252,
                      Data data = Data::kRead) {
  platform::CodePage page = OpenCodePage(codePage);
  MemorySource memory(bytes);
  ReadOnlySource readOnly(bytes);
  PackageReader reader(data == Data::kSkipByReading ? &readOnly : &memory, &page, bufferSize);
  ReadOutcome outcome;
  PackageHeader header;
  PackageRecord record;
  if (reader.ReadHeader(&header)) {
    // For the two skipping modes the inner loop does not run, and the next call of Next has to
    // pass the data, so a block cut short still turns up as a fault.
    while (reader.Next(&record)) {
      outcome.paths.push_back(record.ShownPath());
      std::string_view piece;
      while (data == Data::kRead && reader.ReadData(&piece)) {
        outcome.data.append(piece.data(), piece.size());
        outcome.pieces += 1;
      }
    }
  }
  outcome.ok = !reader.failed();
  outcome.fault = reader.fault();
  outcome.files = reader.fileCount();
  outcome.total = reader.byteTotal();
  return outcome;
}

TEST(PackageReader, ReadsRecordsWithTheirNamesAndData) {
  // The length is given because of the zero byte, at which a plain literal would end. The line
  // feeds inside show that the size line, and not the content, ends a block.
  const std::string withNewlines("a\nb\0\r\n", 6);
  const std::string big(3 << 20, 'z');
  const std::string bytes = HeaderBytes("outing.def", "outings/Lake Trip") +
                            RecordBytes(".", "a b%s", withNewlines) +
                            RecordBytes("maps\\deep\\", "c.dat", "cd") + RecordBytes("x\\", "big.bin", big) +
                            RecordBytes(".", "\xE9t\xE9.txt", "1252");
  for (size_t bufferSize : kBufferSizes) {
    ReadOutcome outcome = ReadWhole(bytes, bufferSize);
    ASSERT_TRUE(outcome.ok) << outcome.fault.message;
    // Each 0xE9 of the last name is one byte in code page 1252 and becomes 0xC3 0xA9 in UTF-8. The
    // "%s" has to come through as plain text.
    const std::vector<std::string> paths = {"a b%s", "maps\\deep\\c.dat", "x\\big.bin",
                                            "\xC3\xA9t\xC3\xA9.txt"};
    EXPECT_EQ(paths, outcome.paths);
    EXPECT_EQ(withNewlines + "cd" + big + "1252", outcome.data);
    EXPECT_EQ(4u, outcome.files);
    EXPECT_EQ(outcome.data.size(), outcome.total);
  }
}

TEST(PackageReader, RecordThatFitsTheBufferComesInOnePiece) {
  // Records of every size up to the buffer, so that each starts at another
  // place in it and many straddle a refill.
  const size_t bufferSize = 4096;
  std::string bytes = HeaderBytes("f", ".");
  size_t records = 0;
  // Sizes 1, 98, 195 and so on up to 4075 make 43 records, none of them over the 4096 bytes of the
  // buffer.
  for (size_t size = 1; size <= bufferSize; size += 97, ++records) {
    bytes += RecordBytes(".", "f" + std::to_string(size), std::string(size, 'p'));
  }
  ReadOutcome outcome = ReadWhole(bytes, bufferSize);
  ASSERT_TRUE(outcome.ok) << outcome.fault.message;
  EXPECT_EQ(records, outcome.files);
  // Each record has at least one byte and so at least one piece; equal counts mean that no block
  // was split.
  EXPECT_EQ(records, outcome.pieces);
}

// The bytes end right behind the line feed of "sd", where a record could begin, so Next stops
// without a fault.
TEST(PackageReader, HeaderAloneIsAnEmptyPackage) {
  ReadOutcome outcome = ReadWhole("msg\nx\n.\nsd\n", 1 << 20);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(0u, outcome.files);
}

TEST(PackageReader, LinesAtTheLimitAndTheLargestFileAreAccepted) {
  // 258 letters and the backslash make a folder line of 259 bytes, as long as the name line: the
  // most ReadLine takes. The empty second header line passes too.
  const std::string longest =
      HeaderBytes("", ".") + RecordBytes(std::string(258, 'f') + "\\", std::string(259, 'n'), "x");
  const std::string largest =
      HeaderBytes("", ".") + RecordBytes(".", "big.bin", std::string(kMaxFileSize, 'z'));
  for (const std::string* bytes : {&longest, &largest}) {
    ReadOutcome outcome = ReadWhole(*bytes, 1 << 20);
    EXPECT_TRUE(outcome.ok) << outcome.fault.message;
    EXPECT_EQ(1u, outcome.files);
  }
}

TEST(PackageReader, HeaderLineThreeIsWhatABuildWrites) {
  for (const char* contentPath : {".", "sound", "outings/Lake Trip", "fish/\xC9t\xE9", "food/ab", "food/x"}) {
    SCOPED_TRACE(contentPath);
    ReadOutcome outcome = ReadWhole(HeaderBytes("f", contentPath) + RecordBytes(".", "ab", "1"), 1 << 20);
    EXPECT_TRUE(outcome.ok) << outcome.fault.message;
  }
  // It places the content in the game: nothing else is taken.
  const std::string neither = "is neither \"sound\", \".\" nor a category";
  // The entries before "maps/Lake" have a known category and fail on the name; from there on the
  // part before the slash matches nothing. Case matters, as "Outings" shows, and "sound" takes no
  // name after it.
  const std::pair<const char*, std::string> refused[] = {
      {"outings/..", "holds a name that is \"..\""},
      {"fish/.", "holds a name that is \".\""},
      {"food/", "holds"},
      {"outings/a/b", "holds"},
      {"outings/a\\b", "holds"},
      {"fish/NUL.txt", "holds"},
      {"fish/Pike.", "holds"},
      {"maps/Lake", neither},
      {"Outings/Lake", neither},
      {"sound/x", neither},
      {"..", neither},
      {"", neither},
      {"/fish/Pike", neither},
  };
  for (const auto& [contentPath, reason] : refused) {
    for (size_t bufferSize : kBufferSizes) {
      ReadOutcome outcome = ReadWhole(HeaderBytes("f", contentPath), bufferSize);
      EXPECT_EQ(0u, outcome.fault.message.find("header line 3 \"")) << outcome.fault.message;
      EXPECT_NE(std::string::npos, outcome.fault.message.find("\" " + reason)) << outcome.fault.message;
      EXPECT_EQ(6u, outcome.fault.offset);
    }
  }
  // A lead byte cut off.
  EXPECT_EQ("header line 3 \"fish/a\\x81\" is not text in code page 932",
            ReadWhole(HeaderBytes("f", "fish/a\x81"), 1 << 20, 932).fault.message);
}

// The names in header lines 2 and 3 follow the records' rule in a
// double-byte code page: a second byte 0x5C is refused, others pass.
TEST(PackageReader, HeaderNamesHoldNoBackslashByteInADoubleByteCodePage) {
  struct HeaderCase {
    const char* fileName;
    const char* contentPath;
    const char* fault;  // "" when the header reads
  };
  // 0x93 0xFA passes because neither byte is 0x5C. 0x83 0x5C and 0x95 0x5C are one character each
  // in code page 932, so their text has no backslash, and only the check of the stored bytes
  // refuses them.
  const HeaderCase cases[] = {
      {"\x93\xfa.txt", "fish/\x93\xfa", ""},  // 日, 日
      {"\x83\x5c.txt", ".",
       "header line 2 \"\xe3\x82\xbd.txt\" holds a byte 0x5C, which reads as a backslash in code page 932"},
      {"f", "fish/\x95\x5c",
       "header line 3 \"fish/\xe8\xa1\xa8\" holds a byte 0x5C, which reads as a backslash in code page 932"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.fault);
    ReadOutcome outcome = ReadWhole(HeaderBytes(c.fileName, c.contentPath), 1 << 20, 932);
    EXPECT_EQ(c.fault, outcome.fault.message);
  }
}

// A package of good parts, then a bad part: the fault must be found where
// the bad part begins plus `into` bytes, after `filesBefore` records, and
// read alike whatever the buffer's size.
struct FaultCase {
  std::string good, bad;
  std::string reason;
  // Example: in the bad part ".", "b", "03" the size line comes after two lines of two bytes each,
  // so this is 4.
  uint64_t into;
  uint64_t filesBefore;
};

TEST(PackageReader, FirstFaultIsNamedWithItsOffset) {
  const std::string header = HeaderBytes("fish.def", "fish/Pike");
  const std::string one = header + RecordBytes(".", "a.txt", "12345");
  const std::string longLine(260, 'x');
  const FaultCase cases[] = {
      {"", "", "header line 1 has no line feed", 0, 0},
      {"", "msg\nf\n", "header line 3 has no line feed", 6, 0},
      {"", "MSG\nf\nc\nsd\n", "header line 1 is \"MSG\", not \"msg\": not a package", 0, 0},
      {"", "msg\nf\nc\nsd \n", "header line 4 is \"sd \", not \"sd\"", 8, 0},
      {"msg\n", longLine + "\nc\nsd\n", "header line 2 is longer than 259 bytes", 0, 0},
      {header, "msg\r\n.\n1\nx", "record 1 (msg\\x0d.): folder line \"msg\\x0d\" is neither", 0, 0},
      {one, "maps\nb\n1\nx",
       "record 2 (mapsb): folder line \"maps\" is neither \".\" nor ends in a backslash", 0, 1},
      {one, "\nb\n1\nx", "folder line \"\" is neither", 0, 1},
      {one, longLine + "\\\nn\n1\nx", "record 2: folder line is longer than 259 bytes", 0, 1},
      {one, std::string(20000, 'd') + "\\\nn\n1\nx", "record 2: folder line is longer than 259 bytes", 0, 1},
      {one, ".\n" + longLine + "\n1\nx", "record 2: name line is longer than 259 bytes", 2, 1},
      {one, ".\nname", "record 2: name line has no line feed", 2, 1},
      {one, ".\nb\n5", "record 2: size line has no line feed", 4, 1},
      {one, ".\nb\n\nx", "record 2 (b): size line \"\" is not a size from 1 to 20000000", 4, 1},
      {one, ".\nb\n0\n", "size line \"0\"", 4, 1},
      {one, ".\nb\n03\nxyz", "size line \"03\"", 4, 1},
      {one, ".\nb\n+1\nx", "size line \"+1\"", 4, 1},
      {one, ".\nb\n-1\nx", "size line \"-1\"", 4, 1},
      {one, ".\nb\n 1\nx", "size line \" 1\"", 4, 1},
      {one, ".\nb\n1 \nx", "size line \"1 \"", 4, 1},
      {one, ".\nb\n1\r\nx", "size line \"1\\x0d\"", 4, 1},
      {one, ".\nb\n0x10\nx", "size line \"0x10\"", 4, 1},
      {one, ".\nb\n20000001\nx", "size line \"20000001\"", 4, 1},
      {one, ".\nb\n30000000\n" + std::string(30000000, 'x'), "size line \"30000000\"", 4, 1},
      {one, ".\nb\n99999999999999999999999\nx", "size line \"99999999999999999999999\"", 4, 1},
      {one, ".\nb\n4\nxyz",
       "record 2 (b): data block of 4 bytes runs past the end of the package (3 bytes left)", 6, 1},
      {one, "..\\\nb\n1\nx", "record 2 (..\\b): folder line \"..\\\" holds a name that is \"..\"", 0, 1},
      {one, ".\nb\x1b[31m\n1\nx", "record 2 (b\\x1b[31m): name line \"b\\x1b[31m\" holds the byte 0x1B", 2,
       1},
      {one, "\x1b]0;x\x07\\\nb\n1\nx",
       "folder line \"\\x1b]0;x\\x07\\\" holds a name that holds the byte 0x1B", 0, 1},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.reason);
    ReadOutcome first;
    for (size_t bufferSize : kBufferSizes) {
      ReadOutcome outcome = ReadWhole(c.good + c.bad, bufferSize);
      EXPECT_FALSE(outcome.ok);
      EXPECT_NE(std::string::npos, outcome.fault.message.find(c.reason)) << outcome.fault.message;
      EXPECT_EQ(c.good.size() + c.into, outcome.fault.offset);
      // A record enters files once its three lines pass. If its data then runs out it is in files
      // and paths although it is the bad one, so it is taken off: a size of 4 before "xyz" gives 2
      // paths, less 1, against filesBefore 1.
      EXPECT_EQ(c.filesBefore, outcome.paths.size() - (outcome.files > c.filesBefore ? 1 : 0));
      if (bufferSize == kBufferSizes[0]) first = outcome;
      EXPECT_EQ(first.fault.message, outcome.fault.message);
      // list and verify skip the data: the same fault at the same byte.
      for (Data data : {Data::kSkip, Data::kSkipByReading}) {
        // Here the fault of a short block comes from Next instead of ReadData, and has to carry
        // the same message and offset.
        ReadOutcome skipping = ReadWhole(c.good + c.bad, bufferSize, 1252, data);
        EXPECT_EQ(first.fault.message, skipping.fault.message);
        EXPECT_EQ(first.fault.offset, skipping.fault.offset);
        EXPECT_EQ(outcome.paths, skipping.paths);
      }
    }
  }
}

TEST(PackageReader, FaultTextNamesThePackageAndTheByte) {
  const struct {
    const char* path;
    ReadFault fault;
    const char* text;
  } kCases[] = {
      {"p.dat",
       {0, "header line 1 has no line feed"},
       "p.dat: fault at byte 0: header line 1 has no line feed"},
      {"out/fish_Pike.dat",
       {20000123, "record 2 (b): size line \"0\""},
       "out/fish_Pike.dat: fault at byte 20000123: record 2 (b): size line \"0\""},
      // The path is shown as any text a message shows; the message is already shown.
      {"a\x1b[31m.dat", {7, "why \\x1b"}, "a\\x1b[31m.dat: fault at byte 7: why \\x1b"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, FaultText(c.path, c.fault));
}

// A source that gives `good` bytes, then fails: a device error, not a
// fault of the package, whichever way the data is taken.
TEST(PackageReader, ReadThatFailsIsNotAFaultOfThePackage) {
  class FailingSource : public MemorySource {
   public:
    // The view is cut at good, so the base class runs out there and Read can turn that into an
    // error.
    FailingSource(std::string_view bytes, size_t good) : MemorySource(bytes.substr(0, good)), good_(good) {}
    bool Read(char* buffer, size_t capacity, size_t* count, std::string* error) override {
      // Bytes are passed on while there are any. At the cut the base class gives a count of 0,
      // which the reader would take for the end of the package, so an error is returned in its
      // place.
      if (!MemorySource::Read(buffer, capacity, count, error) || *count > 0) return true;
      *error = "Input/output error";
      return false;
    }
    // Keeps the reader from moving over the failing place: data that is skipped has to go through
    // Read as well.
    bool Skip(uint64_t, uint64_t* skipped, std::string*) override {
      *skipped = 0;
      return true;
    }

   private:
    size_t good_;
  };
  const std::string bytes = HeaderBytes("a.txt", ".") + RecordBytes(".", "a.txt", std::string(5000, 'x'));
  const platform::CodePage page = OpenCodePage(1252);
  for (size_t good : {size_t{0}, size_t{3}, size_t{40}}) {
    for (bool readData : {true, false}) {
      SCOPED_TRACE(good);
      FailingSource source(bytes, good);
      PackageReader reader(&source, &page, 1024);
      PackageHeader header;
      PackageRecord record;
      std::string_view piece;
      // With readData the loop ends on the fault, and the Next after it just returns false;
      // without it, that Next meets the fault while it skips the data.
      if (reader.ReadHeader(&header) && reader.Next(&record)) {
        while (readData && reader.ReadData(&piece)) {
        }
        (void)reader.Next(&record);
      }
      ASSERT_TRUE(reader.failed());
      EXPECT_TRUE(reader.fault().unreadable);
      // The fault lies at the first byte that could not be read, not at the start of the line or
      // block it belongs to.
      EXPECT_EQ(good, reader.fault().offset);
      EXPECT_EQ("p.dat: cannot read at byte " + std::to_string(good) + ": Input/output error",
                FaultText("p.dat", reader.fault()));
    }
  }
}

// What a record's folder and name line may hold: each is checked as text
// in the package's code page, component by component, with the one name
// rule of the build.
TEST(PackageReader, NamesAreCheckedInTheCodePage) {
  // The table sets near misses beside refusals: "COM0" and "CONSOLE" pass where "Com7" and "CON"
  // do not. A rooted path is looked for before single names are checked, so "/tmp/evil.txt" is an
  // absolute path while "e/vil.txt" is refused for its byte 0x2F. In code page 1252 the bytes
  // 0xB9, 0xB2 and 0xB3 are superscript digits, refused after "COM" and "LPT" like plain ones.
  struct Case {
    unsigned codePage;
    std::string folderLine, name;
    std::string reason;  // "" when the record is fine
  } const cases[] = {
      {1252, "\xC9t\xE9\\", "\xE9t\xE9.txt", ""},
      {1250, ".", "\xA3odz.txt", ""},
      {932, ".", "\x93\xfa.txt", ""},  // 日 in two bytes
      // 表 and ソ: their second byte is a backslash to a reader of bytes, and
      // the build leaves such names out.
      {932, "\x95\x5c\\", "x.txt", "a byte 0x5C, which reads as a backslash in code page 932"},
      {932, ".", "\x83\x5c.txt", "a byte 0x5C, which reads as a backslash in code page 932"},
      {932, ".", "a\x81", "is not text in code page 932"},  // a lead byte cut off
      {1252, ".", "NUL .txt", "the device name \"NUL .txt\""},
      {1252, ".", "CON .x", "device name"},
      {1252, ".", "AUX .a.b", "device name"},
      {1252, ".", "CONIN$", "device name"},
      {1252, "conout$\\", "x.txt", "device name"},
      {1252, ".", "COM\xB9", "device name"},
      {1252, ".", "lpt\xB2.txt", "device name"},
      {1252, "LPT\xB3\\", "x.txt", "device name"},
      {1252, ".", "COM0", ""},
      {1252, ".", "CONSOLE", ""},
      {1252, "\\tmp\\", "evil.txt", "is an absolute path"},
      {1252, "/tmp/", "evil.txt", "is an absolute path"},
      {1252, ".", "/tmp/evil.txt", "is an absolute path"},
      {1252, "C:\\Windows\\", "evil.txt", "begins with a drive letter"},
      {1252, ".", "c:", "begins with a drive letter"},
      {1252, "c:/x\\", "evil.txt", "begins with a drive letter"},
      {1252, ".", "c:evil.txt", "holds a ':' (a drive or a stream)"},
      {1252, "a:b\\", "evil.txt", "holds a name that holds a ':'"},
      {1252, "ok\\..\\..\\", "evil.txt", "is \"..\""},
      {1252, ".\\", "evil.txt", "is \".\""},
      {1252, "ok\\\\", "evil.txt", "is empty"},
      {1252, ".", "", "is empty"},
      {1252, ".", "evil.txt:stream", "':'"},
      {1252, ".", "evil.", "ends in a dot"},
      {1252, ".", "e/vil.txt", "the byte 0x2F"},
      {1252, "..\\", "evil.txt", "is \"..\""},
      {1252, ".", "..", "is \"..\""},
      {1252, "ok", "evil.txt", "neither \".\" nor ends in a backslash"},
      {1252, "ok:stream\\", "evil.txt", "':'"},
      {1252, ".", "CON", "device name"},
      {1252, ".", "nul.txt", "device name"},
      {1252, "aux\\", "evil.txt", "device name"},
      {1252, ".", "PRN.tar.gz", "device name"},
      {1252, ".", "Com7", "device name"},
      {1252, "lpt2.d\\", "evil.txt", "device name"},
      {1252, "dir.\\", "evil.txt", "ends in a dot"},
      {1252, ".", "evil ", "ends in a space"},
      {1252, ".", "e\\vil.txt", "the byte 0x5C"},
      {1252, ".", "e*vil", "the byte 0x2A"},
      {1252, ".", "e?vil", "the byte 0x3F"},
      {1252, ".", "e|vil", "the byte 0x7C"},
      {1252, ".", "e<vil>", "the byte 0x3C"},
      {1252, ".", "e\"vil", "the byte 0x22"},
      {1252, ".", "e\tvil", "the byte 0x09"},
      {1252, "e\x01vil\\", "x.txt", "the byte 0x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderLine + " / " + c.name);
    const std::string bytes = HeaderBytes("a", ".") + RecordBytes(c.folderLine, c.name, "x");
    ReadOutcome outcome = ReadWhole(bytes, 1 << 20, c.codePage);
    EXPECT_EQ(c.reason.empty(), outcome.ok) << outcome.fault.message;
    if (!c.reason.empty()) {
      EXPECT_NE(std::string::npos, outcome.fault.message.find(c.reason)) << outcome.fault.message;
    }
  }
}

TEST(PackageReader, RewindReadsTheSamePackageAgain) {
  const std::string bytes =
      HeaderBytes("a", ".") + RecordBytes(".", "one", "1") + RecordBytes("d\\", "two", "22");
  platform::CodePage page = OpenCodePage(1252);
  MemorySource source(bytes);
  // The size is raised to 520, so all 31 bytes of the package are buffered by the first read, and
  // Rewind has to drop them as well as move the source.
  PackageReader reader(&source, &page, 1);
  PackageHeader header;
  PackageRecord record;
  ASSERT_TRUE(reader.ReadHeader(&header));
  ASSERT_TRUE(reader.Next(&record));
  // Goes back while the data of record 1 is still unread; what was left of it must be forgotten,
  // or the next pass would skip bytes that belong to something else.
  ASSERT_TRUE(reader.Rewind());
  ASSERT_TRUE(reader.ReadHeader(&header));
  std::vector<std::string> paths;
  while (reader.Next(&record)) paths.push_back(record.ShownPath());
  EXPECT_FALSE(reader.failed()) << reader.fault().message;
  EXPECT_EQ((std::vector<std::string>{"one", "d\\two"}), paths);
  // Counted from the rewind on: 2 records with 1 + 2 bytes. Had the first pass been kept, these
  // would be 3 and 4.
  EXPECT_EQ(2u, reader.fileCount());
  EXPECT_EQ(3u, reader.byteTotal());
}

TEST(PackageReader, FileSkippedPastItsDataReadsAsWhenRead) {
  // Blocks larger than the buffer are moved past in the file, not read;
  // the last one runs past the end, which must be found all the same, and
  // after a rewind too.
  const std::string whole = HeaderBytes("f", ".") + RecordBytes(".", "small", "12345") +
                            RecordBytes("d\\", "big", std::string(3 << 20, 'b')) +
                            RecordBytes(".", "exact", std::string(PackageReader::kDefaultBufferSize, 'e'));
  // The size line promises 400000 bytes and 300000 follow, more than the 131072 of the buffer, so
  // the end shows only after the source has been asked to skip.
  const std::string cut = whole + ".\nlast\n400000\n" + std::string(300000, 'l');
  testing_support::TestTree tree;
  for (const std::string* bytes : {&whole, &cut}) {
    tree.AddFile("p.dat", *bytes);
    // The same bytes read from memory with the data taken give the outcome that skipping in the
    // file has to match.
    ReadOutcome read = ReadWhole(*bytes, PackageReader::kDefaultBufferSize);
    platform::CodePage page = OpenCodePage(1252);
    FileSource source;
    std::string error;
    ASSERT_TRUE(source.Open(tree.Path("p.dat"), &error)) << error;
    PackageReader reader(&source, &page);
    // The second pass starts after a Rewind, for the cut package from a reader that has failed, so
    // it also shows that the fault and the counts are cleared.
    for (int pass = 0; pass < 2; ++pass) {
      PackageHeader header;
      PackageRecord record;
      std::vector<std::string> paths;
      if (reader.ReadHeader(&header)) {
        while (reader.Next(&record)) paths.push_back(record.ShownPath());
      }
      EXPECT_EQ(read.paths, paths);
      EXPECT_EQ(read.ok, !reader.failed());
      EXPECT_EQ(read.fault.message, reader.fault().message);
      EXPECT_EQ(read.fault.offset, reader.fault().offset);
      EXPECT_EQ(read.total, reader.byteTotal());
      ASSERT_TRUE(reader.Rewind());
    }
  }
  EXPECT_EQ(
      "record 4 (last): data block of 400000 bytes runs past the end of the package (300000 bytes left)",
      ReadWhole(cut, 1).fault.message);
}

// A record's data read again from its first byte, as a comparison reads it
// for a file that changed while it was compared: from the buffer while that
// still holds the byte, otherwise from the source, which a pipe cannot give
// again; a package cut short meanwhile is a fault of the data block, as
// when it is read the first time.
TEST(PackageReader, RestartDataReadsTheDataAgainFromItsFirstByte) {
  std::string data(3000, '\0');
  // The pattern repeats after 251 bytes, and 1024 is no multiple of that, so data restarted one
  // buffer off would not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  const std::string head = HeaderBytes("f", ".");
  const std::string bytes = head + RecordBytes(".", "first", data) + RecordBytes("d\\", "next", "after");
  // 11 header bytes and 13 bytes of record lines put the first data byte at 24.
  const uint64_t dataStart = head.size() + std::string(".\nfirst\n3000\n").size();
  testing_support::TestTree tree;
  tree.AddFile("p.dat", bytes);

  // A source that can neither go back nor skip, as a pipe.
  class PipeSource : public ReadOnlySource {
   public:
    using ReadOnlySource::ReadOnlySource;
    bool Rewind(std::string* error) override {
      *error = "a pipe";
      return false;
    }
    bool CanRewind() const override { return false; }
  };
  enum class Source { kMemory, kFile, kPipe };
  struct Case {
    const char* what;
    Source source;
    size_t bufferSize;
    // A lower bound, since pieces are taken whole: 1 takes all 3000 bytes when the buffer holds
    // them, and 2500 also ends at 3000 when the last piece is gathered in one.
    size_t readFirst;   // data bytes taken before going back
    // Cutting to 100 leaves 76 bytes of the block behind byte 24, the number in the expected
    // message.
    uint64_t cutTo;     // the package file's size meanwhile; 0: as it was
    const char* fault;  // nullptr: the data comes again whole
    bool unreadable;
  } const cases[] = {
      {"in the buffer", Source::kMemory, PackageReader::kDefaultBufferSize, 1, 0, nullptr, false},
      {"gone from the buffer", Source::kMemory, 1024, 2500, 0, nullptr, false},
      {"gone from the buffer of a file", Source::kFile, 1024, 2500, 0, nullptr, false},
      {"read whole, gone from the buffer of a file", Source::kFile, 1024, 3000, 0, nullptr, false},
      {"a pipe, in the buffer", Source::kPipe, PackageReader::kDefaultBufferSize, 3000, 0, nullptr, false},
      {"a pipe, gone from the buffer", Source::kPipe, 1024, 2500, 0,
       "cannot go back to read it again: a pipe", true},
      {"a file cut short inside the data meanwhile", Source::kFile, 1024, 2500, 100,
       "record 1 (first): data block of 3000 bytes runs past the end of the package (76 bytes left)", false},
  };
  platform::CodePage page = OpenCodePage(1252);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, because a case may cut the file on disk.
    tree.AddFile("p.dat", bytes);
    MemorySource memory(bytes);
    PipeSource pipe(bytes);
    FileSource file;
    std::string error;
    ASSERT_TRUE(file.Open(tree.Path("p.dat"), &error)) << error;
    // The casts give the branches one type, since a MemorySource and a FileSource pointer do not
    // convert to each other.
    PackageSource* source = c.source == Source::kMemory ? static_cast<PackageSource*>(&memory)
                            : c.source == Source::kFile ? static_cast<PackageSource*>(&file)
                                                        : &pipe;
    PackageReader reader(source, &page, c.bufferSize);
    EXPECT_EQ(c.source != Source::kPipe, reader.CanRestartData());
    PackageHeader header;
    PackageRecord record;
    ASSERT_TRUE(reader.ReadHeader(&header));
    ASSERT_TRUE(reader.Next(&record));
    std::string_view piece;
    for (size_t taken = 0; taken < c.readFirst;) {
      ASSERT_TRUE(reader.ReadData(&piece));
      taken += piece.size();
    }
    // The cut comes while the reader has the file open and after the data was taken once, so going
    // back meets a file shorter than the size line tells.
    if (c.cutTo > 0) std::filesystem::resize_file(tree.Path("p.dat"), c.cutTo);
    const bool restarted = reader.RestartData();
    std::string again;
    while (restarted && reader.ReadData(&piece)) again.append(piece.data(), piece.size());
    // The fault has two origins: RestartData itself for the pipe, and ReadData for the cut file,
    // where byte 24 is still reached and the data then runs out. Both name the first data byte.
    if (c.fault) {
      EXPECT_TRUE(reader.failed());
      EXPECT_EQ(c.unreadable, reader.fault().unreadable);
      EXPECT_EQ(dataStart, reader.fault().offset);
      EXPECT_EQ(c.fault, reader.fault().message);
      continue;
    }
    ASSERT_TRUE(restarted) << reader.fault().message;
    EXPECT_TRUE(again == data) << "the data read again differs";
    // Going on to the second record shows that the amount of data left was restored exactly: one
    // byte off, and its folder line would be read from the wrong place.
    ASSERT_TRUE(reader.Next(&record)) << reader.fault().message;
    EXPECT_EQ("d\\next", record.ShownPath());
    ASSERT_TRUE(reader.ReadData(&piece));
    EXPECT_EQ("after", piece);
    EXPECT_FALSE(reader.Next(&record));
    EXPECT_FALSE(reader.failed()) << reader.fault().message;
  }
}

}  // namespace
}  // namespace package
