#include "package/package_diff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "package/build_package.h"
#include "tests/test_build.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

using testing_support::BuildFromPath;
using testing_support::HeaderBytes;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::TestTree;

// A file large enough to take the walk's direct path, which hands the
// comparison an open file rather than bytes.
constexpr size_t kLargeSize = 70000;

std::string LargeContent() {
  std::string content(kLargeSize, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  return content;
}

// Each record difference as "added maps\deep\c.dat 0 2 0": change, path,
// sizes in the package and built, first difference.
std::string Line(const RecordDifference& d) {
  const char* change = d.change == RecordChange::kAdded     ? "added"
                       : d.change == RecordChange::kRemoved ? "removed"
                                                            : "changed";
  return std::string(change) + " " + d.shownPath + " " + std::to_string(d.packageSize) + " " +
         std::to_string(d.builtSize) + " " + std::to_string(d.firstDifference);
}

struct DiffCase {
  const char* name;
  // Changes the item or the package after the package was built.
  void (*change)(const TestTree& tree);
  DiffOutcome outcome;
  std::vector<std::string> records;
  std::vector<std::string> headerFields;
};

// The item c/outings/Lake, with what the caller added, `big` as big.bin
// and two small files, built into out/; returns the source path.
std::string BuildLakeItem(const TestTree& tree, const std::string& big) {
  tree.AddFile("c/outings/Lake/outing.def", "def");
  tree.AddFile("c/outings/Lake/big.bin", big);
  tree.AddFile("c/outings/Lake/zz.txt", "last");
  tree.AddFolder("out");
  BuildOptions options;
  options.outputFolder = tree.Path("out", true);
  const std::string source = tree.Path("c/outings/Lake/outing.def");
  EXPECT_EQ(BuildOutcome::kComplete, BuildFromPath(source, options).outcome);
  return source;
}

// The record differences between `package` and a build of `source`, as
// Line gives them.
std::vector<std::string> DiffRecords(const std::string& package, const std::string& source,
                                     DiffResult* result) {
  std::vector<std::string> records;
  DiffListener listener;
  listener.record = [&](const RecordDifference& d) { records.push_back(Line(d)); };
  *result = DiffPackage(package, PlanBuild(source, {}), listener);
  return records;
}

void WritePackage(const TestTree& tree, const std::string& bytes) {
  tree.AddFile("out/outing_Lake.dat", bytes);
}

const DiffCase kCases[] = {
    {"identical", [](const TestTree&) {}, DiffOutcome::kIdentical, {}, {}},
    {"one byte of a small file",
     [](const TestTree& t) { t.AddFile("c/outings/Lake/maps/b.txt", "bXtwo"); },
     DiffOutcome::kDifferent,
     {"changed maps\\b.txt 5 5 1"},
     {}},
    {"one byte of a large file",
     [](const TestTree& t) {
       std::string content = LargeContent();
       content[66000] = '!';
       t.AddFile("c/outings/Lake/big.bin", content);
     },
     DiffOutcome::kDifferent,
     {"changed big.bin 70000 70000 66000"},
     {}},
    {"a file grown at its end",
     [](const TestTree& t) { t.AddFile("c/outings/Lake/maps/b.txt", "b-twoMORE"); },
     DiffOutcome::kDifferent,
     {"changed maps\\b.txt 5 9 5"},
     {}},
    {"one file added",
     [](const TestTree& t) { t.AddFile("c/outings/Lake/maps/ab.txt", "new!"); },
     DiffOutcome::kDifferent,
     {"added maps\\ab.txt 0 4 0"},
     {}},
    {"one file removed",
     [](const TestTree& t) { std::filesystem::remove(t.root() / "c/outings/Lake/maps/b.txt"); },
     DiffOutcome::kDifferent,
     {"removed maps\\b.txt 5 0 0"},
     {}},
    {"a file renamed in letter case only",
     [](const TestTree& t) {
       std::filesystem::remove(t.root() / "c/outings/Lake/zz.txt");
       t.AddFile("c/outings/Lake/ZZ.txt", "last");
     },
     DiffOutcome::kDifferent,
     {"added ZZ.txt 0 4 0", "removed zz.txt 4 0 0"},
     {}},
    {"header differs",
     [](const TestTree& t) {
       std::string bytes = ReadFileBytes(t.root() / "out/outing_Lake.dat");
       bytes.replace(bytes.find("outings/Lake"), 12, "outings/Lace");
       WritePackage(t, bytes);
     },
     DiffOutcome::kDifferent,
     {},
     {"content path"}},
};

class DiffCases : public testing::TestWithParam<DiffCase> {};

TEST_P(DiffCases, NamesEachDifferenceInPackageOrder) {
  const DiffCase& c = GetParam();
  TestTree tree;
  tree.AddFile("c/outings/Lake/maps/a.txt", "a-one");
  tree.AddFile("c/outings/Lake/maps/b.txt", "b-two");
  const std::string source = BuildLakeItem(tree, LargeContent());
  c.change(tree);

  std::vector<std::string> records, headerFields;
  DiffListener listener;
  listener.header = [&](const HeaderDifference& h) { headerFields.push_back(h.field); };
  listener.record = [&](const RecordDifference& d) { records.push_back(Line(d)); };
  DiffResult result = DiffPackage(tree.Path("out/outing_Lake.dat"), PlanBuild(source, {}), listener);
  EXPECT_EQ(c.outcome, result.outcome) << result.error;
  EXPECT_EQ(c.records, records);
  EXPECT_EQ(c.headerFields, headerFields);
  EXPECT_EQ(records.size(), result.recordsDiffering);
  EXPECT_EQ("outing_Lake.dat", result.build.packageFileName);
}

INSTANTIATE_TEST_SUITE_P(Table, DiffCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DiffCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(DiffPackage, DamagedPackageFailsWithTheFaultAndItsOffset) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "def");
  tree.AddFile("c/outings/Lake/readme.txt", "readme");
  // The second record's size line runs past the end of the file.
  tree.AddFile("p.dat", "msg\nouting.def\noutings/Lake\nsd\n.\nouting.def\n3\ndef.\nreadme.txt\n60\nreadme");
  int reported = 0;
  DiffListener listener;
  listener.record = [&](const RecordDifference&) { ++reported; };
  DiffResult result =
      DiffPackage(tree.Path("p.dat"), PlanBuild(tree.Path("c/outings/Lake/outing.def"), {}), listener);
  EXPECT_EQ(DiffOutcome::kFailed, result.outcome);
  EXPECT_TRUE(result.packageFault);
  EXPECT_EQ(65u, result.faultOffset);
  EXPECT_NE(std::string::npos,
            result.error.find(tree.Path("p.dat") + ": fault at byte 65: record 2 (readme.txt)"))
      << result.error;
  EXPECT_EQ(0, reported);
}

TEST(DiffPackage, UnreadablePackageOrSourcePathFails) {
  TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "def");
  DiffResult missing =
      DiffPackage(tree.Path("none.dat"), PlanBuild(tree.Path("c/outings/Lake/outing.def"), {}), {});
  EXPECT_EQ(DiffOutcome::kFailed, missing.outcome);
  EXPECT_NE(std::string::npos, missing.error.find(tree.Path("none.dat"))) << missing.error;
  EXPECT_FALSE(missing.packageFault);

  tree.AddFile("p.dat", "msg\nouting.def\noutings/Lake\nsd\n");
  DiffResult noItem = DiffPackage(tree.Path("p.dat"), PlanBuild("/outing.def"), {});
  EXPECT_EQ(DiffOutcome::kFailed, noItem.outcome);
  EXPECT_EQ("Cannot build: select a file inside the item folder", noItem.error);
}

TEST(DiffPackage, ThePackageInsideItsItemIsNotPartOfTheBuild) {
  // A package kept in the item folder itself: a build there leaves it out,
  // by name and by identity, so the diff must too.
  TestTree tree;
  tree.AddFile("c/fish/Pike/fish.def", "fish");
  BuildOptions options;
  options.outputFolder = tree.Path("c/fish/Pike", true);
  ASSERT_EQ(BuildOutcome::kComplete, BuildFromPath(tree.Path("c/fish/Pike/fish.def"), options).outcome);
  std::filesystem::rename(tree.root() / "c/fish/Pike/fish_Pike.dat", tree.root() / "c/fish/Pike/kept.dat");
  DiffResult result =
      DiffPackage(tree.Path("c/fish/Pike/kept.dat"), PlanBuild(tree.Path("c/fish/Pike/fish.def"), {}), {});
  EXPECT_EQ(DiffOutcome::kIdentical, result.outcome) << result.error;
  EXPECT_EQ(1u, result.build.filesPacked);
}

// A package written elsewhere, its records in another order: each built
// record is compared with the package's record of its path, a large file's
// a piece at a time from where its data lies.
TEST(DiffPackage, RecordsInAnotherOrderAreComparedByPath) {
  TestTree tree;
  const std::string source = BuildLakeItem(tree, LargeContent());
  tree.AddFile("out/other.dat",
               HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "zz.txt", "last") +
                   RecordBytes(".", "outing.def", "def") + RecordBytes(".", "big.bin", LargeContent()));
  std::string changed = LargeContent();
  changed[66000] = '!';
  tree.AddFile("c/outings/Lake/big.bin", changed);
  DiffResult result;
  const std::vector<std::string> records = DiffRecords(tree.Path("out/other.dat"), source, &result);
  EXPECT_EQ(DiffOutcome::kDifferent, result.outcome) << result.error;
  EXPECT_TRUE(result.orderDiffers);
  EXPECT_EQ(std::vector<std::string>{"changed big.bin 70000 70000 66000"}, records);
}

// A large file cut short or grown after the walk listed it: as the walk
// opens it and waits for it to settle, or while it is compared, piece by
// piece, with the package. diff reads nothing past its end and reports it
// as the file it is now; what it compared before the change counts for
// nothing. The change is made from another thread the moment the file is
// opened or first read (inotify); a change that comes only after diff has
// read and checked the whole file cannot be told, so such a round is run
// again.
TEST(DiffPackage, FileCutShortOrGrownUnderneathIsReportedAsItIsNow) {
#ifndef __linux__
  GTEST_SKIP() << "changes the file as diff opens or reads it, which needs inotify";
#else
  constexpr uint64_t kSize = 16u << 20;  // 128 pieces of the comparison
  struct Case {
    const char* what;
    uint32_t event;  // the first of which makes the change
    bool fresh;      // written just now: the walk waits for it to settle
    uint64_t sizeNow;
    bool reordered = false;  // the package's records in another order than a build's
  } const cases[] = {
      {"cut short as it is opened", IN_OPEN, true, 1000000},
      {"grown as it is opened", IN_OPEN, true, kSize + 100},
      {"cut short as it is read", IN_ACCESS, false, 1000000},
      {"cut short to its first piece as it is read", IN_ACCESS, false, 5000},
      {"grown as it is read", IN_ACCESS, false, kSize + 100},
      {"cut short as it is read, records in another order", IN_ACCESS, false, 1000000, true},
  };
  int unproven = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool proven = false;
    for (int round = 0; round < 10 && !proven; ++round) {
      TestTree tree;
      std::string content(kSize, '\0');
      for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 % 253);
      const std::string source = BuildLakeItem(tree, content);
      if (c.reordered) {
        tree.AddFile("out/outing_Lake.dat",
                     HeaderBytes("outing.def", "outings/Lake") + RecordBytes(".", "zz.txt", "last") +
                         RecordBytes(".", "outing.def", "def") + RecordBytes(".", "big.bin", content));
      }

      const std::string big = tree.Path("c/outings/Lake/big.bin");
      const int events = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(events, 0);
      ASSERT_GE(inotify_add_watch(events, big.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE), 0);
      std::thread changer([&] {
        // Records in another order are compared in a second walk, after
        // the first has read the file whole once.
        std::vector<uint32_t> awaited = {c.event};
        if (c.reordered) awaited = {IN_OPEN, IN_CLOSE_NOWRITE, IN_OPEN, c.event};
        alignas(inotify_event) char buffer[4096];
        for (size_t next = 0; next < awaited.size();) {
          pollfd ready = {events, POLLIN, 0};
          ssize_t got = poll(&ready, 1, 10000) == 1 ? read(events, buffer, sizeof buffer) : -1;
          if (got <= 0) return;
          for (ssize_t at = 0; at < got && next < awaited.size();) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & awaited[next]) ++next;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          }
        }
        if (c.sizeNow < kSize) {
          std::filesystem::resize_file(big, c.sizeNow);
        } else {
          std::ofstream(big, std::ios::binary | std::ios::app) << std::string(c.sizeNow - kSize, '+');
        }
      });
      if (c.fresh) std::filesystem::last_write_time(big, std::filesystem::file_time_type::clock::now());
      DiffResult result;
      const std::vector<std::string> records = DiffRecords(tree.Path("out/outing_Lake.dat"), source, &result);
      changer.join();
      close(events);
      ASSERT_EQ(c.sizeNow, std::filesystem::file_size(big)) << "the file was not changed";
      if (result.outcome == DiffOutcome::kIdentical) continue;  // changed after diff was done with it
      proven = true;
      EXPECT_EQ(DiffOutcome::kDifferent, result.outcome) << result.error;
      EXPECT_TRUE(result.build.leftOut.empty());
      EXPECT_EQ(c.reordered, result.orderDiffers);
      const std::string sizes = std::to_string(kSize) + " " + std::to_string(c.sizeNow) + " ";
      EXPECT_EQ(
          std::vector<std::string>{"changed big.bin " + sizes + std::to_string(std::min(kSize, c.sizeNow))},
          records);
    }
    unproven += proven ? 0 : 1;
  }
  if (unproven > 0) GTEST_SKIP() << unproven << " changes never came before diff was done with the file";
#endif
}

// A package read from a pipe can be read only once: each large file is
// then read whole before it is compared, and the differences are the same.
TEST(DiffPackage, PackageFromAPipeGivesTheSameDifferences) {
#ifndef __linux__
  GTEST_SKIP() << "under wine a FIFO is a Linux file that Windows' calls would wait on";
#else
  TestTree tree;
  const std::string source = BuildLakeItem(tree, LargeContent());
  const std::string bytes = ReadFileBytes(tree.root() / "out/outing_Lake.dat");
  std::string changed = LargeContent();
  changed[66000] = '!';
  tree.AddFile("c/outings/Lake/big.bin", changed);
  const std::string fifo = tree.Path("out/pipe.dat");
  ASSERT_TRUE(testing_support::MakeFifo(fifo));
  // A reader of its own keeps the pipe open for the writer until diff
  // opens it, and takes what diff leaves.
  const int kept = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::thread feed([&] {
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(writer, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(writer);
  });
  DiffResult result;
  const std::vector<std::string> records = DiffRecords(fifo, source, &result);
  fcntl(kept, F_SETFL, 0);
  char rest[4096];
  while (read(kept, rest, sizeof rest) > 0) {
  }
  feed.join();
  close(kept);
  EXPECT_EQ(DiffOutcome::kDifferent, result.outcome) << result.error;
  EXPECT_EQ(std::vector<std::string>{"changed big.bin 70000 70000 66000"}, records);
#endif
}

}  // namespace
}  // namespace package
