// The threads of a site run through the built program: a thread that
// cannot be started leaves its work to the thread that wanted it, an
// exception in a page's work fails that page alone, and many workers at
// once build the whole site. Run under wine as well, where thread-exit
// clean-up once crashed the program with many workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/project.h"
#include "support/site_fixture.h"

namespace {

using testing_support::fileNames;
using testing_support::linesOf;
using testing_support::Project;
using testing_support::RunResult;

// One site "site" of `articles` articles with `workers` workers; pages show
// their title, the index its slugs.
void prepare(const Project& project, int articles, int workers) {
  project.writeConfig(R"({"data_folder":"data","export_folder":"export","split_size":)" +
                      std::to_string(articles) + R"(,"worker_count":)" + std::to_string(workers) +
                      R"(,"memory":{"batch_size":100},"export":{"generate_sitemap":true}})");
  project.write("CREATE.csv", "bucket,foldering,name\nb,site,Ann\n");
  project.write("templates/article.gohtml", "<p>{{.Title}}</p>");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  project.addArticles("a.db", 1, articles);
}

std::string pageName(int id) { return testing_support::numbered("article-", id) + ".html"; }

std::vector<std::string> sortedSitemapLines(const Project& project) {
  std::vector<std::string> lines = linesOf(project.read("export/site/sitemap.xml"));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every page, the sitemap listing every page, the index and robots.txt.
void expectCompleteSite(const Project& project, int articles) {
  std::set<std::string> want = {"index.html", "robots.txt", "sitemap.xml"};
  for (int id = 1; id <= articles; ++id) want.insert(pageName(id));
  EXPECT_EQ(fileNames(project.path("export/site")), want);
  for (int id : {1, articles / 2, articles}) {
    EXPECT_EQ(project.read("export/site/" + pageName(id)),
              testing_support::numbered("<p>Title ", id) + "</p>");
  }
  const std::string sitemap = project.read("export/site/sitemap.xml");
  EXPECT_EQ(static_cast<int>(linesOf(sitemap).size()), articles + 3);
  EXPECT_TRUE(sitemap.ends_with("</urlset>"));
}

TEST(ThreadStartProgram, ARefusedThreadLeavesItsWorkToTheRunAndTheSiteIsWhole) {
  struct Case {
    const char* kind;
    int workers;  // 1: the sequential run, with its page writer
  };
  const Case cases[] = {{"writer", 1}, {"worker", 4}};
  constexpr int kArticles = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Project reference;
    prepare(reference, kArticles, c.workers);
    const RunResult normal = reference.run();
    ASSERT_EQ(normal.status, 0) << normal.err;

    Project project;
    prepare(project, kArticles, c.workers);
    const RunResult refused = project.runSeamed({"--refuse-thread", c.kind});
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_EQ(refused.err, "");
    // Not a line more or less: the work was done, only elsewhere.
    EXPECT_EQ(refused.out, normal.out);
    expectCompleteSite(project, kArticles);
    EXPECT_EQ(sortedSitemapLines(project), sortedSitemapLines(reference));
    EXPECT_EQ(project.read("export/site/index.html"), reference.read("export/site/index.html"));
  }
}

TEST(ThreadStartProgram, EveryThreadOfBothRunsRefusedStillGivesTheWholeSite) {
  for (const int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    Project project;
    prepare(project, 200, workers);
    const RunResult result =
        project.runSeamed({"--refuse-thread", "worker", "--refuse-thread", "writer"});
    EXPECT_EQ(result.status, 0) << result.err;
    expectCompleteSite(project, 200);
  }
}

// The single line of `out` that starts with `prefix`, or "" when there is
// not exactly one.
std::string onlyLineStartingWith(const std::string& out, const std::string& prefix) {
  std::string found;
  int count = 0;
  for (const std::string& line : linesOf(out)) {
    if (line.starts_with(prefix)) {
      found = line;
      ++count;
    }
  }
  return count == 1 ? found : "";
}

TEST(ThreadStartProgram, AnExceptionInAPagesWorkFailsThatPageAloneWithStatus3) {
  struct Case {
    const char* name;
    int workers;
    const char* at;          // where the seam throws
    const char* linePrefix;  // of the page's failure line
    const char* reason;      // how the line ends
    bool pageWritten;        // thrown after the page file was written
  };
  const Case cases[] = {
      {"sequential, building", 1, "page-render#5=throw", "Warning: error rendering article-",
       ": error rendering template: unknown exception", false},
      {"sequential, on the page writer", 1, "page-written#5=throw",
       "Warning: error rendering article-", ": error writing page: unknown exception", true},
      {"parallel, building", 4, "page-render#5=throw", "  Worker error: worker ",
       ": error rendering template: unknown exception", false},
      {"parallel, after writing", 4, "page-written#5=throw", "  Worker error: worker ",
       ": error writing page: unknown exception", true},
  };
  constexpr int kArticles = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    prepare(project, kArticles, c.workers);
    const RunResult result = project.runSeamed({"--at", c.at});
    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const std::string line = onlyLineStartingWith(result.out, c.linePrefix);
    ASSERT_TRUE(line.ends_with(c.reason)) << result.out;
    // The failed page's slug, from "...error rendering <slug>: ...".
    const size_t at = line.find("article-");
    const std::string slug = line.substr(at, line.find(':', at) - at);
    if (c.workers == 1) {
      EXPECT_EQ(slug, "article-5");
    }
    // Every other page is there, and the site is finished all the same.
    const std::set<std::string> files = fileNames(project.path("export/site"));
    EXPECT_EQ(files.size(), size_t(kArticles) + 3 - (c.pageWritten ? 0 : 1));
    EXPECT_EQ(files.count(slug + ".html"), c.pageWritten ? 1u : 0u);
    EXPECT_EQ(project.read("export/site/sitemap.xml").find("/" + slug + ".html<"),
              std::string::npos);
    EXPECT_TRUE(project.exists("export/site/index.html"));
    EXPECT_NE(result.out.find("Export completed for bucket: b (site)\n"), std::string::npos);
  }
}

TEST(ThreadStartProgram, SixtyFourWorkersBuildTheWholeSite) {
  // Each worker's memory is handed to it by the run and ends with the run;
  // a thread's exit frees nothing of its own.
  constexpr int kArticles = 64 * 50;
  Project project;
  prepare(project, kArticles, 64);
  const RunResult result = project.run();
  EXPECT_EQ(result.status, 0) << result.err;
  // A crash in a thread's exit can leave the status at 0 under wine, but
  // not the console clean.
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("  Parallel mode: 64 workers for 3200 articles\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  Parallel export completed: 3200 articles with 64 workers\n"
                            "Export completed for bucket: b (site)\n"),
            std::string::npos)
      << result.out;
  expectCompleteSite(project, kArticles);
}

}  // namespace
