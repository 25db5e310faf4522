/*
 * Checks which spellings of a folder path folderIdentity gives one key and which it keeps apart,
 * with the style passed in, so that neither style depends on the system running the test.
 */
#include "base/folder_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::PathStyle;

TEST(FolderIdentity, WindowsNamesLoseTrailingDotsAndSpacesInEveryElement) {
  struct Case {
    std::string path;
    std::string sameAs;
  };
  const std::vector<Case> same = {
      {"C:\\export\\site.", "C:\\export\\site"}, {"C:\\export\\site . .", "C:\\export\\site"},
      {"C:\\export.\\site", "C:\\export\\site"}, {"export\\a \\b.", "export\\a\\b"},
      {"..\\export\\site", "..\\export\\site"},  // ".." keeps its dots
  };
  for (const Case& c : same) {
    EXPECT_EQ(folderIdentity(c.path, PathStyle::kWindows),
              folderIdentity(c.sameAs, PathStyle::kWindows))
        << c.path;
  }
  // Dots and spaces are dropped just at the end of a name: a dot inside it, as in site.x, or
  // leading it, as in .site below, still tells two folders apart.
  EXPECT_NE(folderIdentity("C:\\export\\site.x", PathStyle::kWindows),
            folderIdentity("C:\\export\\site", PathStyle::kWindows));
  EXPECT_NE(folderIdentity("C:\\export\\.site", PathStyle::kWindows),
            folderIdentity("C:\\export\\site", PathStyle::kWindows));
}

TEST(FolderIdentity, PosixNamesAreTheirOwnKeys) {
  EXPECT_EQ(folderIdentity("/export/site.", PathStyle::kPosix), "/export/site.");
  EXPECT_NE(folderIdentity("/export/Site", PathStyle::kPosix),
            folderIdentity("/export/site", PathStyle::kPosix));
}

}  // namespace
