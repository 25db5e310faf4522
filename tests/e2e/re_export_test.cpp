// Exporting again into the folder of an earlier export: every file the new
// run writes must hold exactly what a first export would write, however
// long the old file was, and a page that no longer renders keeps its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/project.h"
#include "support/site_fixture.h"

namespace {

using testing_support::linesOf;
using testing_support::Project;

// One export's settings. The bucket name reaches every file (page URLs,
// robots.txt, sitemap, index), so a longer or shorter name changes the
// length of all of them; `padding` changes the length of pages and index.
struct Round {
  std::string bucket;
  int articles;
  size_t padding;
  std::string failingSlug;  // renders with an error when not empty
};

// A run in which a page failed ends with status 3.
int expectedStatus(const Round& round) { return round.failingSlug.empty() ? 0 : 3; }

void prepare(const Project& project, const Round& round, int workers) {
  project.writeConfig(
      R"({"data_folder":"data","export_folder":"export","split_size":1000,"worker_count":)" +
      std::to_string(workers) +
      R"(,"memory":{"batch_size":50},"export":{"generate_sitemap":true}})");
  project.write("CREATE.csv", "bucket,foldering,name\n" + round.bucket + ",site,Ann\n");
  const std::string pad(round.padding, 'p');
  std::string article = "{{.Title}}|{{.Canonical}}|" + pad;
  if (!round.failingSlug.empty()) {
    article += "{{if eq .Slug \"" + round.failingSlug + "\"}}{{index .Images 9}}{{end}}";
  }
  project.write("templates/article.gohtml", article);
  project.write("templates/index.gohtml",
                "{{.Canonical}}|{{range .Articles}}{{.Slug}},{{end}}|" + pad);
  std::filesystem::remove_all(project.path("data"));
  project.addArticles("a.db", 1, round.articles);
}

// Every file below `folder` with its content.
std::map<std::string, std::string> filesOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = testing_support::readFile(entry.path());
  }
  return files;
}

// A parallel run lists its pages in the order they were done.
std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

TEST(ReExportProgram, EveryRewrittenFileHoldsExactlyTheNewBytes) {
  const Round longer{"a-long-bucket-name-for-a-long-base-url", 150, 70000, ""};
  const Round shorter{"b", 120, 10, "article-7"};
  struct Case {
    const char* name;
    Round first;
    Round second;
    int workers;
  };
  const Case cases[] = {
      {"shorter files, sequential", longer, shorter, 1},
      {"shorter files, parallel", longer, shorter, 2},
      {"longer files, sequential", shorter, longer, 1},
      {"longer files, parallel", shorter, longer, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What a first export of the second round writes, for comparison.
    Project fresh;
    prepare(fresh, c.second, c.workers);
    ASSERT_EQ(fresh.run().status, expectedStatus(c.second));
    std::map<std::string, std::string> expected = filesOf(fresh.path("export/site"));

    Project project;
    prepare(project, c.first, c.workers);
    ASSERT_EQ(project.run().status, expectedStatus(c.first));
    const std::map<std::string, std::string> before = filesOf(project.path("export/site"));
    prepare(project, c.second, c.workers);
    const auto result = project.run();
    ASSERT_EQ(result.status, expectedStatus(c.second)) << result.err;
    std::map<std::string, std::string> after = filesOf(project.path("export/site"));

    // Pages the second round does not write keep the first round's bytes:
    // the failing page and, after a larger first round, the surplus pages.
    for (const auto& [name, content] : before) {
      if (expected.contains(name)) continue;
      EXPECT_EQ(after[name], content) << name;
      after.erase(name);
    }
    if (!c.second.failingSlug.empty()) {
      const std::string failed = c.second.failingSlug + ".html";
      EXPECT_EQ(expected.count(failed), 0u);
      EXPECT_NE(result.out.find("error rendering"), std::string::npos) << result.out;
      ASSERT_TRUE(before.contains(failed));
    }
    if (c.workers > 1) {
      expected["sitemap.xml"] = sortedLines(expected["sitemap.xml"]);
      after["sitemap.xml"] = sortedLines(after["sitemap.xml"]);
    }
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, content] : expected) {
      ASSERT_TRUE(after.contains(name)) << name;
      EXPECT_EQ(after[name].size(), content.size()) << name;
      EXPECT_TRUE(after[name] == content) << name;
    }
  }
}

}  // namespace
