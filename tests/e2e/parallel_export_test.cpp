// The parallel site run through the built program: the mode boundary and
// the same site as a sequential run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/project.h"
#include "support/site_fixture.h"

namespace {

using testing_support::fileNames;
using testing_support::linesOf;
using testing_support::Project;

// Exports one site through the built program and checks when it goes parallel and whether the
// result matches a sequential run. The setup writes config, templates and a database whose
// articles all fit one split of 1000, so a single CREATE.csv row takes them all. Each test then
// runs the program and judges it by its output and the files in the export folder.
void prepare(const Project& project, int articles) {
  project.writeConfig(
      R"({"data_folder":"data","export_folder":"export","split_size":1000,"worker_count":4,)"
      R"("memory":{"batch_size":50},"export":{"generate_sitemap":true}})");
  project.write("CREATE.csv", "bucket,foldering,name\nb,site,Ann\n");
  project.write("templates/article.gohtml",
                "{{.Title}}|{{range .RelatedArticles}}{{.Slug}},{{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}},{{end}}");
  project.addArticles("a.db", 1, articles);
}

// A set drops the order of the lines, because a parallel run lists pages in the order they finish.
std::set<std::string> sitemapLines(const Project& project, const std::string& site) {
  std::set<std::string> lines;
  for (const std::string& line : linesOf(project.read("export/" + site + "/sitemap.xml"))) {
    lines.insert(line);
  }
  return lines;
}

TEST(ParallelExportProgram, ParallelFromFiftyArticlesPerWorker) {
  // With 4 workers at 50 articles each the boundary is 200: 199 must stay sequential, so both
  // messages have to be absent.
  for (int articles : {199, 200}) {
    Project project;
    prepare(project, articles);
    const auto result = project.run();
    ASSERT_EQ(result.status, 0) << result.err;
    const bool parallel = articles == 200;
    EXPECT_EQ(result.out.find("  Parallel mode: 4 workers for 200 articles\n") != std::string::npos,
              parallel)
        << result.out;
    EXPECT_EQ(result.out.find("  Parallel export completed: 200 articles with 4 workers\n"
                              "Export completed for bucket: b (site)\n") != std::string::npos,
              parallel)
        << result.out;
    // The 3 on top of the pages are index.html, sitemap.xml and robots.txt.
    EXPECT_EQ(fileNames(project.path("export/site")).size(), size_t(articles) + 3);
  }
}

TEST(ParallelExportProgram, ParallelRunBuildsTheSameSiteAsTheSequentialOne) {
  Project project;
  prepare(project, 240);
  project.write("CREATE.csv", "bucket,foldering,name\nb,seq,Ann\n");
  ASSERT_EQ(project.run({"-workers", "1"}).status, 0);
  // Only the foldering changes between the runs; the bucket stays b because its name reaches the
  // page URLs.
  project.write("CREATE.csv", "bucket,foldering,name\nb,par,Ann\n");
  const auto result = project.run({"-workers", "3"});
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_NE(result.out.find("  Parallel mode: 3 workers for 240 articles\n"), std::string::npos);

  EXPECT_EQ(fileNames(project.path("export/seq")), fileNames(project.path("export/par")));
  EXPECT_EQ(sitemapLines(project, "seq"), sitemapLines(project, "par"));
  EXPECT_EQ(project.read("export/seq/index.html"), project.read("export/par/index.html"));
  // No random_seed is set, and page content is compared for articles 1 to 10 only; later pages are
  // compared by name.
  for (int id = 1; id <= 10; ++id) {
    const std::string page = testing_support::numbered("/article-", id) + ".html";
    EXPECT_EQ(project.read("export/seq" + page), project.read("export/par" + page)) << id;
  }
}

}  // namespace
