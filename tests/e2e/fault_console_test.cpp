// A console that is gone: standard output closed before the start, or a
// pipe whose reader leaves. Progress is lost, the sites are not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;

// No file of the export holds a line meant for the console.
void expectNoConsoleTextInFiles(const Project& project) {
  for (const auto& entry : fs::recursive_directory_iterator(project.path("export"))) {
    if (!entry.is_regular_file()) continue;
    const std::string text = testing_support::readFile(entry.path());
    for (const char* console : {"Warning:", "Export completed", "Split size", "Total articles"}) {
      EXPECT_EQ(text.find(console), std::string::npos) << entry.path() << " holds " << console;
    }
  }
}

TEST(FaultConsoleTest, ClosedStandardOutputExportsEverySiteAndKeepsFilesClean) {
  struct Case {
    const char* label;
    int articles;
    int64_t workers;
  };
  for (const Case& c : {Case{"sequential", 8, 1}, Case{"parallel", 200, 2}}) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = c.articles - 3, .workers = c.workers, .mappings = 2};
    fault::prepare(project, layout);
    // Article 2 fails to render, so a warning is printed while the site's
    // files are open.
    project.write("templates/article.gohtml",
                  "<p>{{.Title}}</p>{{if eq .Title \"Title 2\"}}{{index .Images 9}}{{end}}");
    project.addArticles("a.db", 1, c.articles);

    auto result = fault::run(project, {.closeStdout = true});
    // The failed page still tells in the exit status and on standard error.
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err, fault::incomplete(1, 0, 1));
    for (int id = 1; id <= c.articles; ++id) {
      if (id == 2) continue;
      const int site = id <= c.articles - 3 ? 1 : 2;
      EXPECT_EQ(project.read("export/site-" + std::to_string(site) + "/article-" +
                             std::to_string(id) + ".html"),
                fault::pageOf(id))
          << id;
    }
    EXPECT_TRUE(project.read("export/site-1/index.html").starts_with("article-1 article-2 "));
    EXPECT_TRUE(project.read("export/site-2/sitemap.xml").ends_with("</urlset>"));
    expectNoConsoleTextInFiles(project);
  }
}

TEST(FaultConsoleTest, BrokenPipeLetsTheRunFinishEverySite) {
  Project project;
  Layout layout{.splitSize = 1, .batchSize = 1, .mappings = 60};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 200);

  fault::Spawned program(project, {}, {.smallStdoutPipe = true});
  ASSERT_TRUE(program.waitUntilStalled());
  EXPECT_TRUE(program.read(100).starts_with("Split size  : 1\n"));
  program.closeStdout();
  auto result = program.finish();

  EXPECT_EQ(result.status, 0) << "status " << result.status << "\n" << result.err;
  EXPECT_EQ(result.err, "");
  for (int site = 1; site <= 60; ++site) {
    const std::string folder = "export/site-" + std::to_string(site) + "/";
    EXPECT_EQ(project.read(folder + "article-" + std::to_string(site) + ".html"),
              fault::pageOf(site))
        << site;
    EXPECT_EQ(project.read(folder + "index.html"), "article-" + std::to_string(site) + " ");
    EXPECT_TRUE(project.read(folder + "sitemap.xml").ends_with("</urlset>")) << site;
  }
}

}  // namespace
