#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/folder_listing.h"
#include "tests/test_platform.h"
#include "tests/test_tree.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::TestTree;

class TemporaryFileTest : public ::testing::Test {
 protected:
  TestTree tree_;
  const std::string folder_ = tree_.Path("", true);

  // Creates the temporary file `name` in the tree and writes `content`.
  void Create(TemporaryFile* file, const std::string& name, const char* content) {
    bool exists = true;
    std::string error;
    ASSERT_TRUE(file->Create(folder_, name, &exists, &error)) << error;
    EXPECT_FALSE(exists);
    std::fputs(content, file->stream());
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(fs::u8path(tree_.Path(name)), ignored));
  }
  std::string Read(const std::string& name) const {
    return testing_support::ReadFileBytes(fs::u8path(tree_.Path(name)));
  }
};

TEST_F(TemporaryFileTest, HeldFileSurvivesCleanUpAndAbandonedOneGoes) {
  TemporaryFile held;
  ASSERT_NO_FATAL_FAILURE(Create(&held, "quorvel-1-0.tmp", "live data"));
  // What a killed build leaves: a file under a temporary name that no live
  // object holds.
  tree_.AddFile("quorvel-2-0.tmp", "half a package");

  // And one that holds what the caller does not take for a leftover.
  tree_.AddFile("quorvel-3-0.tmp", "an author's notes");
  std::vector<std::string> heads;
  auto isLeftover = [&heads](std::string_view head) {
    heads.emplace_back(head);
    return head.substr(0, 4) == "half";
  };

  RemoveAbandonedFile(folder_, "quorvel-1-0.tmp", isLeftover);
  RemoveAbandonedFile(folder_, "quorvel-2-0.tmp", isLeftover);
  RemoveAbandonedFile(folder_, "quorvel-3-0.tmp", isLeftover);
  EXPECT_TRUE(Exists("quorvel-1-0.tmp"));
  EXPECT_FALSE(Exists("quorvel-2-0.tmp"));
  EXPECT_EQ("an author's notes", Read("quorvel-3-0.tmp"));
  // The held file is never read; the others are shown whole.
  EXPECT_EQ((std::vector<std::string>{"half a package", "an author's notes"}), heads);
  // Not merely still visible (Windows shows a file to be deleted until its
  // last handle goes): the build still gets its package.
  std::string error;
  ASSERT_TRUE(held.Commit("outing_Lake.dat", &error)) << error;
  EXPECT_EQ("live data", Read("outing_Lake.dat"));
}

// A name like a temporary package's that is a link: cleaning up never
// takes the file it leads to (wine's DeleteFileW would).
TEST_F(TemporaryFileTest, CleanUpNeverRemovesWhatALinkLeadsTo) {
  tree_.AddFile("precious.txt", "an author's file");
  if (!testing_support::MakeSymbolicLink(tree_.Path("precious.txt"), tree_.Path("quorvel-1-0.tmp"))) {
    GTEST_SKIP() << "no symbolic links here";
  }
  RemoveAbandonedFile(folder_, "quorvel-1-0.tmp", [](std::string_view) { return true; });
  EXPECT_EQ("an author's file", Read("precious.txt"));
}

TEST_F(TemporaryFileTest, DiscardRemovesTheFile) {
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "half"));
  file.Discard();
  EXPECT_FALSE(Exists("quorvel-1-0.tmp"));
  EXPECT_EQ(nullptr, file.stream());
}

TEST_F(TemporaryFileTest, NameTakenIsReportedAsExisting) {
  tree_.AddFile("quorvel-1-0.tmp", "someone's");
  TemporaryFile file;
  bool exists = false;
  std::string error;
  EXPECT_FALSE(file.Create(folder_, "quorvel-1-0.tmp", &exists, &error));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ("someone's", Read("quorvel-1-0.tmp"));
}

TEST_F(TemporaryFileTest, CommitReplacesTheFinalName) {
  tree_.AddFile("outing_Lake.dat", "old package");
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "new package"));
  FileIdentity written;
  ASSERT_TRUE(IdentifyOpenFile(file.stream(), &written));
  std::string error;
  ASSERT_TRUE(file.Commit("outing_Lake.dat", &error)) << error;

  EXPECT_EQ("new package", Read("outing_Lake.dat"));
  std::vector<std::string> names;
  ASSERT_TRUE(ListNames(folder_, &names));
  EXPECT_EQ(std::vector<std::string>{"outing_Lake.dat"}, names);
  FileIdentity committed;
  ASSERT_TRUE(IdentifyFile(tree_.Path("outing_Lake.dat"), &committed));
  EXPECT_EQ(written, committed);
}

TEST_F(TemporaryFileTest, FailedCommitLeavesNoTemporaryFile) {
  tree_.AddFile("outing_Lake.dat/keep.txt", "a folder stands where the package would go");
  TemporaryFile file;
  ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "new package"));
  std::string error;
  EXPECT_FALSE(file.Commit("outing_Lake.dat", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Exists("quorvel-1-0.tmp"));
  EXPECT_TRUE(Exists("outing_Lake.dat/keep.txt"));
}

TEST_F(TemporaryFileTest, GoesWithItsObjectUnlessCommitted) {
  {
    TemporaryFile file;
    ASSERT_NO_FATAL_FAILURE(Create(&file, "quorvel-1-0.tmp", "half"));
  }
  std::vector<std::string> names;
  ASSERT_TRUE(ListNames(folder_, &names));
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace platform
