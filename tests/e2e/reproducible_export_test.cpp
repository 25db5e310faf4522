// random_seed: with a seed, every random draw of a site (related picks,
// keyword headings) follows from the seed, the site's row and the article's
// place in its chunk, so the same project exports byte for byte the same
// files, whatever the worker count; without one, runs differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/project.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Project;

using Files = std::map<std::string, std::string>;

// Three sites of 360, 360 and 80 articles: large enough for 7 workers, and
// every window of more than 10 articles gives random picks.
void prepare(const Project& project, const std::string& seed) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": 360,
      "worker_count": 1, "export": {"generate_sitemap": true}, "memory": {"batch_size": 50})" +
                      seed + "}");
  project.write("templates/article.gohtml",
                "{{.Title}}|{{range .RelatedArticles}}{{.Slug}} {{end}}|"
                "{{range .AIBlocks}}{{.}}{{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  project.write("CREATE.csv", "bucket,foldering,name\nb1,one,A\nb2,two,B\nb3,three,C\n");
  project.addArticles("a.db", 1, 800);
}

Files exportedFiles(const Project& project, const std::vector<std::string>& args) {
  fs::remove_all(project.path("export"));
  const auto result = project.run(args);
  EXPECT_EQ(result.status, 0) << result.err;
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(project.path("export"))) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), project.path("export")).generic_string()] =
        testing_support::readFile(entry.path());
  }
  return files;
}

// The pages whose bytes differ between two exports of the same files.
int differingPages(const Files& a, const Files& b) {
  EXPECT_EQ(a.size(), b.size());
  int differing = 0;
  for (const auto& [path, content] : a) {
    const auto other = b.find(path);
    if (other == b.end() || other->second != content) ++differing;
  }
  return differing;
}

TEST(ReproducibleExport, ASeedGivesTheSameFilesWithAnyWorkerCount) {
  Project project;
  prepare(project, R"(, "random_seed": 20261217)");
  const Files reference = exportedFiles(project, {"-workers", "1"});
  // Every page, and each site's index.html, sitemap.xml and robots.txt.
  ASSERT_EQ(reference.size(), 800u + 3u * 3u);
  EXPECT_EQ(exportedFiles(project, {"-workers", "1"}), reference);
  EXPECT_EQ(exportedFiles(project, {"-workers", "2"}), reference);
  EXPECT_EQ(exportedFiles(project, {"-workers", "7"}), reference);
}

TEST(ReproducibleExport, WithoutASeedOrWithAnotherOneThePicksDiffer) {
  Project unseeded;
  prepare(unseeded, "");
  const Files first = exportedFiles(unseeded, {});
  // Nearly every page of a window of more than 10 articles differs.
  EXPECT_GT(differingPages(first, exportedFiles(unseeded, {})), 700);

  Project seeded;
  prepare(seeded, R"(, "random_seed": 1)");
  Project reseeded;
  prepare(reseeded, R"(, "random_seed": 2)");
  const Files one = exportedFiles(seeded, {});
  const Files two = exportedFiles(reseeded, {});
  EXPECT_GT(differingPages(one, two), 700);
}

}  // namespace
