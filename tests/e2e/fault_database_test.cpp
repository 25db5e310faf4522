// Databases that another program holds or changes while the stream reads
// them: the run ends with the stream's fatal line after the sites already
// built, or reads on from the file it opened; it never hangs or crashes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/cli_expect.h"
#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;

// A site written to the end: its index and a closed sitemap are there.
void expectCompleteSite(const Project& project, int site) {
  const std::string folder = "export/site-" + std::to_string(site) + "/";
  EXPECT_TRUE(project.exists(folder + "index.html")) << folder;
  EXPECT_TRUE(project.read(folder + "sitemap.xml").ends_with("</urlset>")) << folder;
}

TEST(FaultDatabaseTest, DatabaseLockedByAnotherWriterIsFatalAfterTheSitesBefore) {
  Project project;
  Layout layout{.splitSize = 5, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 5);
  project.addArticles("b.db", 6, 3);

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(project.path("data/b.db").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto locked = fault::run(project);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.out, fault::runHeader(layout) + fault::siteLine(1, 5) + fault::completedLine(1));
  cli_expect::fatalLine(locked.err,
                        "Error streaming articles: error querying database: database is locked");
  expectCompleteSite(project, 1);
  EXPECT_FALSE(project.exists("export/site-2"));

  // Once the lock is gone the same project exports in full.
  auto unlocked = fault::run(project);
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_EQ(unlocked.out, fault::runHeader(layout) + fault::siteLine(1, 5) +
                              fault::completedLine(1) + fault::siteLine(2, 3) +
                              fault::completedLine(2) + fault::closing(8));
}

TEST(FaultDatabaseTest, DatabaseChangedWhileStreaming) {
  // One site per article and a one-article queue; the program's output is
  // held back in a one-page pipe, so that its main thread stalls after some
  // dozens of sites while the stream waits in the middle of the file. Then
  // the file is changed, and the output released.
  const int kArticles = 500;
  struct Case {
    const char* label;
    std::function<void(const Project&)> change;
    bool completes;  // reads on from the file it opened
  };
  const std::vector<Case> cases = {
      {"overwritten in place",
       [](const Project& p) {
         std::ofstream out(p.path("data/a.db"), std::ios::binary | std::ios::in);
         out << std::string(8192, 'x');
       },
       false},
      {"truncated", [](const Project& p) { fs::resize_file(p.path("data/a.db"), 0); }, false},
      {"deleted", [](const Project& p) { fs::remove(p.path("data/a.db")); }, true},
      {"replaced by another file",
       [](const Project& p) {
         p.addArticles("other.tmp", 1, 3, "other-");
         fs::rename(p.path("data/other.tmp"), p.path("data/a.db"));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 1, .batchSize = 1, .mappings = 60};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, kArticles);

    fault::Spawned program(project, {}, {.smallStdoutPipe = true});
    ASSERT_TRUE(program.waitUntilStalled());
    c.change(project);
    auto result = program.finish();

    ASSERT_NE(result.status, -1) << "the program hung";
    std::vector<std::string> lines = fault::lines(result.out);
    int sites = 0;
    for (const std::string& line : lines) sites += line.starts_with("[site-");
    if (c.completes) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(sites, 60);
      EXPECT_TRUE(result.out.ends_with(fault::completedLine(60) + fault::closing(kArticles)));
      EXPECT_EQ(project.read("export/site-60/article-60.html"), fault::pageOf(60));
    } else {
      EXPECT_EQ(result.status, 1);
      cli_expect::fatalLineStartingWith(result.err,
                                        "Error streaming articles: error querying database: ");
      EXPECT_GT(sites, 10);
      EXPECT_LT(sites, 60);
      EXPECT_EQ(result.out.find("Total articles streamed"), std::string::npos);
      // Every site begun was finished.
      int completed = 0;
      for (const std::string& line : lines) completed += line.starts_with("Export completed");
      EXPECT_EQ(completed, sites);
    }
    for (int site = 1; site <= sites; ++site) expectCompleteSite(project, site);
  }
}

}  // namespace
