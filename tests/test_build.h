// Builds for tests: source paths written with '/', a build planned and run
// in one step for tests that have nothing else to do with the plan, and a
// working directory for the package.
#ifndef QUORVEL_TESTS_TEST_BUILD_H_
#define QUORVEL_TESTS_TEST_BUILD_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/build_package.h"
#include "platform/file_system.h"
#include "tests/test_tree.h"

namespace testing_support {

// `text` with each '/' written as the platform's separator.
inline std::string WithSeparators(std::string text) {
  for (char& ch : text) ch = ch == '/' ? platform::kPathSeparator : ch;
  return text;
}

inline package::BuildResult BuildFromPath(std::string_view sourcePath,
                                          const package::BuildOptions& options = {},
                                          const package::PlanOptions& planOptions = {}) {
  return package::BuildPackage(package::PlanBuild(sourcePath, planOptions), options);
}

// A content tree under "content/" and an empty working directory "out/",
// where a build writes its package.
class BuildFixture : public ::testing::Test {
 protected:
  BuildFixture() {
    tree_.AddFolder("out");
    cwd_ = std::make_unique<ScopedWorkingDirectory>(tree_.root() / "out");
  }
  ~BuildFixture() override { cwd_.reset(); }

  std::string Source(const std::string& relative) const { return tree_.Path("content/" + relative); }
  std::string Output(const std::string& name) const { return ReadFileBytes(tree_.root() / "out" / name); }
  std::vector<std::string> OutputFiles() const { return ListFolder(tree_.root() / "out"); }

  TestTree tree_;
  std::unique_ptr<ScopedWorkingDirectory> cwd_;
};

}  // namespace testing_support

#endif  // QUORVEL_TESTS_TEST_BUILD_H_
