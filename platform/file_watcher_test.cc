#include "platform/file_watcher.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/file_system.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace platform {
namespace {

// "a/b/" with the platform's separator.
std::string P(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

TEST(FileWatcherTest, FoldersAboveTable) {
  struct Case {
    const char* folder;
    std::vector<std::pair<const char*, const char*>> above;
  };
  const Case cases[] = {
      {"/a/b/", {{"/a/", "b"}, {"/", "a"}}},
      {"/", {}},
      {"a/b/", {{"a/", "b"}, {"./", "a"}}},
      {"./", {}},
      {"./a/", {{"./", "a"}}},
      {"../a/", {{"../", "a"}}},
      {"C:/a/", {{"C:/", "a"}}},
      {"//server/share/a/", {{"//server/share/", "a"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> expected, got;
    for (const auto& [folder, name] : c.above) expected.emplace_back(P(folder), name);
    for (const PathStep& step : FoldersAbove(P(c.folder))) got.emplace_back(step.folder, step.name);
    EXPECT_EQ(expected, got) << c.folder;
  }
}

// Waits a few seconds at most for a batch of changes (not a problem) and
// gives the paths that changed; empty when none did.
std::set<std::string> NextChanges(FileWatcher& watcher, int attempts) {
  std::set<std::string> got;
  std::string error;
  for (int i = 0; i < attempts && got.empty(); ++i) {
    std::vector<FileChange> changes;
    WaitOutcome outcome = watcher.Wait(250, &changes, &error);
    EXPECT_NE(WaitOutcome::kFailed, outcome) << error;
    for (const FileChange& change : changes) {
      if (change.problem.empty()) got.insert(change.folder + change.name);
    }
  }
  return got;
}

// A followed link reports a save where it leads as a change to itself, and
// only that name there; a follow ended, or another link followed, reports
// nothing from the old place.
TEST(FileWatcherTest, AFollowedLinkReportsChangesWhereItLeadsAsChangesToItself) {
  testing_support::TestTree tree;
  tree.AddFile("item/a.txt", "a");
  tree.AddFile("shared/rules", "a.txt\n");
  tree.AddFile("elsewhere/rules", "b.txt\n");
  const std::string link = tree.Path("item/.quorvelignore");
  if (!testing_support::MakeSymbolicLink(tree.Path("shared/rules"), link)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  FileWatcher watcher;
  std::string error;
  ASSERT_TRUE(watcher.Start(tree.Path("item", true), true, &error)) << error;
  watcher.Follow(link);
  tree.AddFile("shared/other", "x");
  EXPECT_EQ(std::set<std::string>{}, NextChanges(watcher, 2));
  tree.AddFile("shared/rules", "*.txt\n");
  EXPECT_EQ(std::set<std::string>{link}, NextChanges(watcher, 20));

  watcher.Follow(tree.Path("elsewhere/rules"));  // no link: nothing to follow
  tree.AddFile("shared/rules", "a.txt\n");
  EXPECT_EQ(std::set<std::string>{}, NextChanges(watcher, 2));
}

}  // namespace
}  // namespace platform
