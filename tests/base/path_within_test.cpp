/*
 * Runs pathWithin over pairs of cleaned paths to check that it compares whole elements, not
 * characters, and counts a folder as within itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/project_path.h"

namespace {

struct Case {
  std::string folder;
  std::string path;
  bool within;
};

TEST(PathWithin, JudgesCleanPathsByTheirElements) {
  // With the folder "..", ../site lies inside, but ../.. begins with the same element and yet
  // climbs out, so a plain prefix test would give the wrong answer. An empty folder holds relative
  // paths that do not climb, and no absolute one.
  const std::vector<Case> cases = {
      {"/p/export", "/p/export", true},
      {"/p/export", "/p/export/site", true},
      {"/p/export", "/p/export/a/b", true},
      {"/p/export", "/p/exports", false},  // a longer name is another folder
      {"/p/export", "/p", false},
      {"/p/export", "/q/export/site", false},
      {"/", "/anything", true},
      {"/", "/", true},
      {"export", "export/site", true},
      {"export", "site", false},
      {"..", "../site", true},
      {"..", "../..", false},  // climbs one more
      {"..", "../../x", false},
      {"../out", "../out/..x", true},  // a name beginning with dots
      {"", "site", true},              // no root: the current folder
      {"", "", true},
      {"", "..", false},
      {"", "../site", false},
      {"", "/site", false},
      {".", "site", true},
      {".", ".", true},
      {".", "..x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathWithin(c.folder, c.path), c.within) << c.folder << " | " << c.path;
  }
}

}  // namespace
