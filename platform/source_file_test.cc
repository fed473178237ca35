#include "platform/source_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_paths.h"
#include "platform/stream_position.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TestTree;

const bool kOnWindows = kPathSeparator == '\\';

// Paths here are UTF-8 on every platform; the C++ library's narrow paths
// are not (the ANSI code page on Windows).
fs::path PathOf(const std::string& utf8) { return fs::u8path(utf8); }

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

void AppendToFile(const std::string& path, const std::string& content) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::app);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

TEST(SourceFile, SizeComesFromTheOpenFile) {
  TestTree tree;
  WriteFile(tree.Path("a.txt"), "0123456789");
  SourceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tree.Path("a.txt"), &error)) << error;
  EXPECT_EQ(10u, file.size());
  FileIdentity identity;
  ASSERT_TRUE(IdentifyFile(tree.Path("a.txt"), &identity));
  EXPECT_EQ(identity, file.identity());
  std::string data(10, '\0');
  ASSERT_TRUE(file.ReadAll(&data[0], &error)) << error;
  EXPECT_EQ("0123456789", data);
  EXPECT_TRUE(file.Unchanged());
}

// A file written to while it is open no longer matches what was measured:
// ReadAll refuses a file that gives fewer bytes, Unchanged tells every change.
TEST(SourceFile, FileChangedAfterOpeningIsNoticed) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
    bool readAllSucceeds;
  } const cases[] = {
      {"grew", [](const std::string& p) { AppendToFile(p, "more"); }, true},
      {"shrank", [](const std::string& p) { WriteFile(p, "01"); }, false},
      {"same size, other bytes", [](const std::string& p) { WriteFile(p, "abcdefghij"); }, true},
  };
  for (const Case& c : cases) {
    TestTree tree;
    const std::string path = tree.Path("a.txt");
    WriteFile(path, "0123456789");
    // The later write must get a later time even where the clock is coarse.
    fs::last_write_time(PathOf(path), fs::last_write_time(PathOf(path)) - std::chrono::hours(1));
    SourceFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    c.change(path);
    std::string data(10, '\0');
    EXPECT_EQ(c.readAllSucceeds, file.ReadAll(&data[0], &error)) << c.what;
    if (!c.readAllSucceeds) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_EQ(10u, file.size()) << c.what;
    EXPECT_FALSE(file.Unchanged()) << c.what;
  }
}

// A write time within one time stamp granularity before now waits out the
// rest of it; one further back or ahead of the clock (another machine's
// clock, or one set back) waits not at all. Whole seconds make the coarse
// granularity of 2 s, the longest wait.
TEST(SourceFile, TheSettleWaitIsBoundedByOneGranularity) {
  // Offsets from the start of the present second, taken as each case
  // begins: "ahead" lies at least a second ahead of the clock.
  struct Case {
    const char* what;
    std::chrono::seconds offset;
    unsigned longestWaitMs;  // 0: no wait
  } const cases[] = {
      {"an hour back", std::chrono::hours(-1), 0},
      {"this very second", std::chrono::seconds(0), 2001},
      {"a second ahead", std::chrono::seconds(2), 0},
      {"half a minute ahead", std::chrono::seconds(30), 0},
  };
  TestTree tree;
  const std::string path = tree.Path("a.txt");
  WriteFile(path, "0123456789");
  for (const Case& c : cases) {
    const auto wholeSecond = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
    fs::last_write_time(PathOf(path), wholeSecond + c.offset);
    SourceFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    const unsigned wait = file.MillisecondsUntilSettled();
    if (c.longestWaitMs == 0) {
      EXPECT_EQ(0u, wait) << c.what;
    } else {
      EXPECT_GT(wait, 0u) << c.what;
      EXPECT_LE(wait, c.longestWaitMs) << c.what;
    }
  }
}

TEST(SourceFile, AppendsExactlyItsSizeWhereTheStreamIsAt) {
  TestTree tree;
  std::string content(3 << 20, '\0');  // more than one copy chunk
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + (i >> 12));
  WriteFile(tree.Path("big.bin"), content);
  SourceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(tree.Path("big.bin"), &error)) << error;

  const std::string target = tree.Path("out.bin");
  std::FILE* stream = std::fopen(target.c_str(), "wb");
  ASSERT_NE(nullptr, stream);
  std::fputs("head", stream);  // still in the stream's buffer
  EXPECT_EQ(AppendFailure::kNone, file.AppendTo(stream, &error)) << error;
  uint64_t position = 0;
  ASSERT_TRUE(TellStream(stream, &position, &error)) << error;
  EXPECT_EQ(4 + content.size(), position);
  std::fputs("tail", stream);
  ASSERT_EQ(0, std::fclose(stream));
  EXPECT_EQ("head" + content + "tail", testing_support::ReadFileBytes(PathOf(target)));
}

// A build never reads something that is not a file: a device, a FIFO
// (opened without waiting for a writer), a folder.
TEST(SourceFile, RefusesWhatIsNoRegularFile) {
  TestTree tree;
  tree.AddFolder("folder");
  const bool fifo = testing_support::MakeFifo(tree.Path("fifo"));
  std::vector<std::string> paths = {kOnWindows ? "NUL" : "/dev/null", tree.Path("folder")};
  if (fifo) paths.push_back(tree.Path("fifo"));
  for (const std::string& path : paths) {
    SourceFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  if (!fifo) GTEST_SKIP() << "no FIFOs here; a device and a folder checked";
}

TEST(SourceFile, MissingFileIsAnError) {
  TestTree tree;
  SourceFile file;
  std::string error;
  EXPECT_FALSE(file.Open(tree.Path("missing.txt"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace platform
