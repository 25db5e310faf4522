/*
 * Checks how getAvailableTemplates turns the templates folder under the project root into a sorted
 * list of names. The fixture points the root at a temporary folder before each test and clears it
 * afterwards, so a test first fills that folder and then asks for the list.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/project_path.h"
#include "main/template_catalogue.h"
#include "support/project.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

class TemplateCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { setProjectRoot(dir_.path().string()); }
  void TearDown() override { setProjectRoot(""); }
  void file(const std::string& name) { writeFile(dir_.path() / "templates" / name, "x"); }

  TempDir dir_;
};

TEST_F(TemplateCatalogueTest, OffersTemplateFilesInByteOrder) {
  for (const char* name :
       {"b.gohtml", "a.gohtml", "index.gohtml", "layout.gohtml", "article.gohtml", "c.GOHTML",
        "notes.txt", "Z.gohtml", "d.gohtml.bak", "Index.gohtml", "x.y.gohtml", "noextension"}) {
    file(name);
  }
  // A folder and a symbolic link carry the right suffix too: the folder x must be left out, while
  // the link to a regular file is offered.
  std::filesystem::create_directories(dir_.path() / "templates/x.gohtml");
  std::filesystem::create_symlink(dir_.path() / "templates/a.gohtml",
                                  dir_.path() / "templates/link.gohtml");
  // Upper case sorts before lower case by byte value. The names index, layout and article are held
  // back by exact case, so Index stays.
  EXPECT_EQ(getAvailableTemplates(),
            (std::vector<std::string>{"Index", "Z", "a", "b", "link", "x.y"}));
}

TEST_F(TemplateCatalogueTest, MissingOrUnreadableFolderGivesNothing) {
  EXPECT_TRUE(getAvailableTemplates().empty());

  file("a.gohtml");
  writeFile(dir_.path() / "elsewhere/b.gohtml", "x");
  // The folder made by the call above has to go first, so that a plain file can take its name.
  std::filesystem::remove_all(dir_.path() / "templates");
  writeFile(dir_.path() / "templates", "not a folder");
  EXPECT_TRUE(getAvailableTemplates().empty());
}

TEST_F(TemplateCatalogueTest, UnlistableFolderGivesNothing) {
#ifdef _WIN32
  SKIP_UNLESS_LINUX("a folder its owner cannot list");
#else
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  file("a.gohtml");
  ::chmod((dir_.path() / "templates").c_str(), 0);
  EXPECT_TRUE(getAvailableTemplates().empty());
#endif
}

}  // namespace
