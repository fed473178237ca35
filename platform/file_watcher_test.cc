#include "platform/file_watcher.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"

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

}  // namespace
}  // namespace platform
