/*
 * Checks the order in which findProjectRoot looks for config.json: the program's folder, its
 * parent, the working folder, its parent. Each test places the file in one or more of these and
 * passes both paths in explicitly, so the real process does not matter. Only the last test asks
 * for the actual program and working folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "main/project_root.h"
#include "support/project.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Layout: <tmp>/outer/project/bin/snipsite and <tmp>/outer/project/work/here;
// each test puts config.json where its case needs it.
class ProjectRootTest : public ::testing::Test {
 protected:
  std::string path(const std::string& relative) const {
    return testing_support::printedPath(dir_.path(), relative);
  }
  void configIn(const std::string& folder) const {
    writeFile(dir_.path() / folder / "config.json", "{}");
  }
  std::string find(std::optional<std::string> program, std::optional<std::string> working) {
    return findProjectRoot(program, working);
  }
  // Creates the folders only. No file named snipsite is ever made, so the search can rely on
  // nothing but the text of the program path.
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "outer/project/bin");
    std::filesystem::create_directories(dir_.path() / "outer/project/work/here");
  }

  // Must stay above the two paths below: members are initialized in the order they are declared,
  // and path reads dir_.
  TempDir dir_;
  const std::string program_ = path("outer/project/bin/snipsite");
  const std::string working_ = path("outer/project/work/here");
};

TEST_F(ProjectRootTest, ProgramFolderComesFirst) {
  configIn("outer/project/bin");
  configIn("outer/project/work/here");
  EXPECT_EQ(find(program_, working_), path("outer/project/bin"));
}

// The result must be outer/project itself and not outer/project/bin/.. spelled out, even though
// both lead to the same folder.
TEST_F(ProjectRootTest, ParentOfProgramFolderIsCleaned) {
  configIn("outer/project");
  configIn("outer/project/work/here");
  EXPECT_EQ(find(program_, working_), path("outer/project"));
}

TEST_F(ProjectRootTest, WorkingFolderThenItsParent) {
  configIn("outer/project/work/here");
  configIn("outer/project/work");
  EXPECT_EQ(find(program_, working_), working_);

  // With the nearer file gone, the same search has to fall through to the parent.
  std::filesystem::remove(path("outer/project/work/here/config.json"));
  EXPECT_EQ(find(program_, working_), path("outer/project/work"));
}

TEST_F(ProjectRootTest, WorkingFolderWhenNothingHoldsConfig) {
  EXPECT_EQ(find(program_, working_), working_);
}

// A folder called config.json is enough, as only the existence of the name is tested.
TEST_F(ProjectRootTest, AnyKindOfEntryCounts) {
  std::filesystem::create_directories(path("outer/project/bin/config.json"));
  EXPECT_EQ(find(program_, working_), path("outer/project/bin"));
}

TEST_F(ProjectRootTest, WorkingFolderStandsInForAMissingProgramPath) {
  // The working folder counts as the program file, so its parent is the
  // program's folder and the grandparent is looked at next.
  configIn("outer/project");
  EXPECT_EQ(find(std::nullopt, working_), path("outer/project"));
}

// Without a working folder only bin and project are searched, so the file in work/here is not
// found. Once bin holds one, the program's side is enough by itself.
TEST_F(ProjectRootTest, NoWorkingFolderLeavesTheRootEmpty) {
  configIn("outer/project/work/here");
  EXPECT_EQ(find(program_, std::nullopt), "");
  configIn("outer/project/bin");
  EXPECT_EQ(find(program_, std::nullopt), path("outer/project/bin"));
}

TEST_F(ProjectRootTest, RunningProgramAndWorkingFolderAreKnown) {
  std::optional<std::string> program = runningProgramPath();
  ASSERT_TRUE(program);
  // This test program itself.
  EXPECT_TRUE(
      std::filesystem::path(*program).filename().string().starts_with("main_project_root_test"))
      << *program;
  EXPECT_TRUE(std::filesystem::exists(*program)) << *program;
  ASSERT_TRUE(currentWorkingFolder());
  EXPECT_EQ(*currentWorkingFolder(), std::filesystem::current_path().string());
}

}  // namespace
