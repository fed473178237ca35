/*
 * Runs VerifyPackage over two tables. The first holds whole packages put together with HeaderBytes
 * and RecordBytes and compares the record count and byte total; the second puts hand-written bytes
 * behind a good start and compares the message, the offset and the records counted before the
 * fault.
 */
#include "package/package_verifier.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::HeaderBytes;
using testing_support::RecordBytes;

TEST(PackageVerifier, WellFormedPackagesPassWithCountAndTotal) {
  const std::string header = HeaderBytes("outing.def", "outings/Lake Trip");
  // The explicit length keeps the zero byte and what follows it; from the literal alone the string
  // would end after 3 characters. These 6 bytes and the 2 of "cd" make the expected total of 8.
  const std::string withNewlines("a\nb\0\r\n", 6);
  // The fourth case has a folder line (258 + 1) and a name line of 259 bytes, the longest allowed;
  // the last has the largest size, 20000000.
  struct Case {
    std::string bytes;
    uint64_t files, bytesTotal;
  } cases[] = {
      {header, 0, 0},
      {header + RecordBytes(".", "readme.txt", "hello"), 1, 5},
      {header + RecordBytes(".", "a b%s", withNewlines) + RecordBytes("maps\\deep\\", "c.dat", "cd"), 2, 8},
      {header + RecordBytes(std::string(258, 'f') + "\\", std::string(259, 'n'), "x"), 1, 1},
      {HeaderBytes("", "") + RecordBytes(".", "big.bin", std::string(20000000, 'z')), 1, 20000000},
  };
  for (const Case& c : cases) {
    VerifyResult result = VerifyPackage(c.bytes);
    EXPECT_TRUE(result.ok) << result.fault << " at " << result.faultOffset;
    EXPECT_EQ(c.files, result.fileCount);
    EXPECT_EQ(c.bytesTotal, result.byteTotal);
  }
}

// A package built from good parts, then a bad part; the fault must be found
// where the bad part begins (plus `into` bytes).
struct FaultCase {
  std::string good, bad;
  // Only the start of the message, so a case may leave off its tail.
  std::string reason;
  uint64_t into;
  uint64_t filesBefore;
};

TEST(PackageVerifier, FirstFaultIsNamedWithItsOffset) {
  const std::string header = HeaderBytes("fish.def", "fish/Pike");
  const std::string one = header + RecordBytes(".", "a.txt", "12345");
  // One byte over the limit; with a backslash added it makes the 261-byte folder line.
  const std::string longLine(260, 'x');
  // In the size cases a one-character folder line and name line take 4 bytes with their line
  // feeds, so the size line starts at 4; a one-digit size line then puts the data at 6. 20000001
  // fails on its range, 100000000 already on its nine digits.
  const FaultCase cases[] = {
      {"", "", "header line 1 has no line feed", 0, 0},
      {"", "msg\nf\n", "header line 3 has no line feed", 6, 0},
      {"", "MSG\nf\nc\nsd\n", "header line 1 is \"MSG\", not \"msg\"", 0, 0},
      {"", "msg\nf\nc\nsd \n", "header line 4 is \"sd \", not \"sd\"", 8, 0},
      {"msg\n", longLine + "\nc\nsd\n", "header line 2 is 260 bytes long, over 259", 0, 0},
      {header, "msg\r\n", "folder line \"msg\r\" is neither", 0, 0},
      {one, "maps\n", "folder line \"maps\" is neither", 0, 1},
      {one, "\n", "folder line \"\" is neither", 0, 1},
      {one, longLine + "\\\nn\n1\nx", "folder line is 261 bytes long", 0, 1},
      {one, ".\n" + longLine + "\n1\nx", "name line is 260 bytes long", 2, 1},
      {one, ".\nname", "name line has no line feed", 2, 1},
      {one, ".\nb\n5", "size line has no line feed", 4, 1},
      {one, ".\nb\n\nx", "size line \"\" of \"b\" is not a size", 4, 1},
      {one, ".\nb\n0\n", "size line \"0\"", 4, 1},
      {one, ".\nb\n01\nx", "size line \"01\"", 4, 1},
      {one, ".\nb\n+1\nx", "size line \"+1\"", 4, 1},
      {one, ".\nb\n-1\nx", "size line \"-1\"", 4, 1},
      {one, ".\nb\n 1\nx", "size line \" 1\"", 4, 1},
      {one, ".\nb\n1 \nx", "size line \"1 \"", 4, 1},
      {one, ".\nb\n1\r\nx", "size line \"1\r\"", 4, 1},
      {one, ".\nb\n0x10\nx", "size line \"0x10\"", 4, 1},
      {one, ".\nb\n20000001\nx", "size line \"20000001\"", 4, 1},
      {one, ".\nb\n100000000\nx", "size line \"100000000\"", 4, 1},
      {one, ".\nb\n99999999999999999999999\nx", "size line \"99999999999999999999999\"", 4, 1},
      {one, ".\nb\n4\nxyz", "data block of \"b\" (4 bytes) runs past the end (3 bytes left)", 6, 1},
  };
  for (const FaultCase& c : cases) {
    VerifyResult result = VerifyPackage(c.good + c.bad);
    EXPECT_FALSE(result.ok) << c.reason;
    EXPECT_EQ(0u, result.fault.find(c.reason)) << result.fault;
    EXPECT_EQ(c.good.size() + c.into, result.faultOffset) << c.reason;
    EXPECT_EQ(c.filesBefore, result.fileCount) << c.reason;
  }
}

}  // namespace
}  // namespace package
