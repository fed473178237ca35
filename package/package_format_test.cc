#include "package/package_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace package {
namespace {

std::string WriteToString(void (*write)(PackageWriter&)) {
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(nullptr, stream);
  PackageWriter writer(stream);
  write(writer);
  EXPECT_TRUE(writer.ok()) << writer.error();
  std::string bytes(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(bytes.size(), std::fread(&bytes[0], 1, bytes.size(), stream));
  std::fclose(stream);
  return bytes;
}

TEST(PackageWriter, WritesHeaderAndRecordsByteForByte) {
  std::string bytes = WriteToString([](PackageWriter& w) {
    w.WriteHeader({"outing.def", "outings/Lake Trip"});
    w.WriteRecord("", "readme.txt", "hello", 5);
    w.WriteRecord("maps\\", "lake.bin", "\n\0\r", 3);
  });
  static const char kExpected[] =
      "msg\nouting.def\noutings/Lake Trip\nsd\n"
      ".\nreadme.txt\n5\nhello"
      "maps\\\nlake.bin\n3\n\n\0\r";
  EXPECT_EQ(std::string(kExpected, sizeof kExpected - 1), bytes);
}

TEST(PackageReader, ReadsWhatTheWriterWrote) {
  std::string bytes = WriteToString([](PackageWriter& w) {
    w.WriteHeader({"", "."});
    w.WriteRecord("", "a%sb", "x\ny", 3);
    w.WriteRecord("d\\e\\", "zz", std::string(1000, '\0').data(), 1000);
  });
  PackageReader reader(bytes);
  PackageHeader header;
  ASSERT_TRUE(reader.ReadHeader(&header));
  EXPECT_EQ("", header.fileName);
  EXPECT_EQ(".", header.contentPath);
  EXPECT_EQ("msg", reader.headerLine(0));
  EXPECT_EQ("sd", reader.headerLine(3));

  FileRecord record;
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ(".", record.folderLine);
  EXPECT_EQ("a%sb", record.name);
  EXPECT_EQ("x\ny", record.data);
  ASSERT_TRUE(reader.Next(&record));
  EXPECT_EQ("d\\e\\", record.folderLine);
  EXPECT_EQ(1000u, record.size);
  EXPECT_EQ(std::string(1000, '\0'), record.data);
  EXPECT_FALSE(reader.Next(&record));
  EXPECT_FALSE(reader.failed());
}

TEST(PackageReader, ReportsDamageWithItsOffset) {
  struct DamageCase {
    const char* name;
    std::string bytes;
    uint64_t offset;
    const char* errorPart;
  };
  const std::string header = "msg\nf\n.\nsd\n";  // 11 bytes
  const DamageCase cases[] = {
      {"header cut short", "msg\nf\n", 6, "header line 3"},
      {"no header at all", "", 0, "header line 1"},
      {"name line cut", header + ".\nab", 13, "name line"},
      {"size line not decimal", header + ".\nab\n-3\nabc", 16, "not a decimal"},
      {"size line empty", header + ".\nab\n\nabc", 16, "empty"},
      {"size line huge", header + ".\nab\n99999999999999999999999\n", 16, "too large"},
      {"data runs past the end", header + ".\nab\n5\nabc", 18, "runs past the end"},
      {"second record broken", header + ".\nab\n1\nx.\ncd\nQ\n", 24, "not a decimal"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    PackageReader reader(c.bytes);
    PackageHeader h;
    FileRecord record;
    if (reader.ReadHeader(&h)) {
      while (reader.Next(&record)) {
      }
    }
    ASSERT_TRUE(reader.failed());
    EXPECT_EQ(c.offset, reader.errorOffset());
    EXPECT_NE(std::string::npos, reader.error().find(c.errorPart)) << reader.error();
  }
}

TEST(PackageReader, HeaderAloneIsAnEmptyPackage) {
  PackageReader reader("msg\nx\n.\nsd\n");
  PackageHeader header;
  FileRecord record;
  ASSERT_TRUE(reader.ReadHeader(&header));
  EXPECT_FALSE(reader.Next(&record));
  EXPECT_FALSE(reader.failed());
}

}  // namespace
}  // namespace package
