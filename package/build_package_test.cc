#include "package/build_package.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "package/package_format.h"
#include "platform/file_system.h"
#include "platform/ntfs_order.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace package {
namespace {

namespace fs = std::filesystem;
using testing_support::HeaderBytes;
using testing_support::ListFolder;
using testing_support::ReadFileBytes;
using testing_support::RecordBytes;
using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

// A content tree under "content/" and an empty working directory "out/".
class BuildPackageTest : public ::testing::Test {
 protected:
  BuildPackageTest() {
    tree_.AddFolder("out");
    cwd_ = std::make_unique<ScopedWorkingDirectory>(tree_.root() / "out");
  }
  ~BuildPackageTest() override { cwd_.reset(); }

  std::string Source(const std::string& relative) const { return tree_.Path("content/" + relative); }
  std::string Output(const std::string& name) const { return ReadFileBytes(tree_.root() / "out" / name); }
  std::vector<std::string> OutputFiles() const { return ListFolder(tree_.root() / "out"); }

  TestTree tree_;
  std::unique_ptr<ScopedWorkingDirectory> cwd_;
};

struct BuildCase {
  const char* source;  // below content/, '/' between components
  const char* packageFileName;
  const char* fileName;
  const char* contentPath;
  const char* walked;  // below content/: the folder packed, or the one file
};

const BuildCase kBuildCases[] = {
    {"Content/outings/Lake Trip/outing.def", "outing_Lake Trip.dat", "outing.def", "outings/Lake Trip", "Content/outings/Lake Trip"},
    {"mods/stuff/Pike/fish.def", "fish_Pike.dat", "fish.def", "fish/Pike", "mods/stuff/Pike"},
    {"Content/FISH/Pike/outing.def", "outing_Pike.dat", "outing.def", "outings/Pike", "Content/FISH/Pike"},
    {"Content/sound/Reel/fish.def", "fish_Reel.dat", "fish.def", "fish/Reel", "Content/sound/Reel"},
    {"Content/sound/splash.wav", "sound_splash.dat", "splash.wav", "sound", "Content/sound/splash.wav"},
    {"Content/sound/Reel/take.txt", "sound_take.dat", "take.txt", "sound", "Content/sound/Reel/take.txt"},
    {"Content/food/Bread/song.mp3", "sound_song.dat", "song.mp3", "sound", "Content/food/Bread/song.mp3"},
    {"Content/Food/Bread/x.txt", "food_Bread.dat", "x.txt", "food/Bread", "Content/Food/Bread"},
    {"Content/stuff/Bread/food.def", "combo_Bread.dat", "food.def", ".", "Content/stuff/Bread"},
    {"Content/misc/Pack1/readme.txt", "combo_Pack1.dat", "readme.txt", ".", "Content/misc/Pack1"},
    {"Content/outings/Lake Trip/sub/file.txt", "combo_sub.dat", "file.txt", ".", "Content/outings/Lake Trip/sub"},
    {"a/b/c/", "combo_c.dat", "", ".", "a/b/c"},
    {"x/y/a.b.WAV", "sound_a.dat", "a.b.WAV", "sound", "x/y/a.b.WAV"},
    {"x/y/..mp3", "sound_.dat", "..mp3", "sound", "x/y/..mp3"},
    {"cat//file", "combo_.dat", "file", ".", "cat/"},
};

TEST_F(BuildPackageTest, EachKindNamesWritesAndFillsItsPackage) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.source);
    // The selected file, a sibling and a file in a sub-folder of its folder.
    const std::string selected = std::string("content/") + c.source;
    const std::string folder = selected.substr(0, selected.rfind('/'));
    const std::string fileName = c.fileName;
    if (!fileName.empty()) tree_.AddFile(selected, "selected");
    tree_.AddFile(folder + "/sibling.txt", "sib");
    tree_.AddFile(folder + "/deeper/inner.txt", "in");

    BuildResult result = BuildPackage(Source(c.source));
    EXPECT_EQ(BuildOutcome::kComplete, result.outcome) << result.statusText;
    EXPECT_EQ(std::string("Created package ") + c.packageFileName, result.statusText);

    std::string expected = HeaderBytes(fileName, c.contentPath);
    if (std::string(c.contentPath) == "sound") {
      expected += RecordBytes(".", fileName, "selected");
    } else {
      // The item folder lists deeper, sibling.txt and the selected file in
      // NTFS order: upper-cased letters, byte by byte.
      std::vector<std::pair<std::string, std::string>> entries = {
          {"deeper", RecordBytes("deeper\\", "inner.txt", "in")},
          {"sibling.txt", RecordBytes(".", "sibling.txt", "sib")}};
      if (!fileName.empty()) entries.push_back({fileName, RecordBytes(".", fileName, "selected")});
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return platform::NtfsNameLess(a.first.data(), a.first.size(), b.first.data(), b.first.size());
      });
      for (const auto& entry : entries) expected += entry.second;
    }
    EXPECT_EQ(expected, Output(c.packageFileName));
    EXPECT_EQ(std::vector<std::string>{c.packageFileName}, OutputFiles());
    fs::remove_all(tree_.root() / "content");
    fs::remove(tree_.root() / "out" / c.packageFileName);
  }
}

}  // namespace
}  // namespace package
