// A run stopped by SIGINT or SIGTERM: wherever the stop comes, every file
// holds its old bytes or its new ones, the run says which sites it left
// unfinished and ends with 130 or 143, and the next run completes them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cli_expect.h"
#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;

constexpr int kArticles = 10;

// Pages are "<p>Title N</p>" and the footer snippet, so every page's old
// and new bytes are known.
std::string pageWith(int id, const std::string& footer) { return fault::pageOf(id) + footer; }

// The article ids of site `site` (from 1) with `splitSize` articles a site.
std::vector<int> idsOf(int site, int64_t splitSize, int articles) {
  std::vector<int> ids;
  for (int id = (site - 1) * static_cast<int>(splitSize) + 1;
       id <= std::min(articles, site * static_cast<int>(splitSize)); ++id) {
    ids.push_back(id);
  }
  return ids;
}

std::string pagePath(int site, int id) {
  return "export/site-" + std::to_string(site) + "/article-" + std::to_string(id) + ".html";
}

// After a full run with `footer`, every file of every site is whole.
void expectCompleteExport(const Project& project, const Layout& layout, int articles,
                          const std::string& footer) {
  for (int site = 1; site <= layout.mappings; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    const std::string folder = "export/site-" + std::to_string(site) + "/";
    for (int id : idsOf(site, layout.splitSize, articles)) {
      EXPECT_EQ(project.read(pagePath(site, id)), pageWith(id, footer)) << id;
    }
    EXPECT_TRUE(project.read(folder + "sitemap.xml").ends_with("</urlset>"));
    EXPECT_TRUE(project.exists(folder + "index.html"));
    EXPECT_TRUE(project.exists(folder + "robots.txt"));
    EXPECT_FALSE(project.exists(folder + ".sitemap.xml.part"));
  }
}

// Nothing of a file name holds anything but the bytes of one of its
// versions: `versions` lists what the name may hold ("" for no file).
void expectOneOf(const Project& project, const std::string& file,
                 const std::vector<std::string>& versions) {
  const std::string now = project.exists(file) ? project.read(file) : "";
  for (const std::string& version : versions) {
    if (now == version) return;
  }
  ADD_FAILURE() << file << " holds neither version (" << now.size() << " bytes)";
}

std::string interruptedLine(const std::string& site) {
  return "Export interrupted: site " + site + " is incomplete; run again to complete it.\n";
}

TEST(InterruptionTest, AStopAtAFixedPointEndsTheRunThereAndTheNextRunCompletesIt) {
  struct Case {
    std::string label;
    int64_t workers;
    int64_t splitSize;
    std::string at;  // the seam: where, and which signal
    int status;
    std::string err;
    // The site lines printed before the stop, and the site that was under
    // way (0: none).
    int sitesPrinted;
    int unfinished;
  };
  const std::vector<Case> cases = {
      {"before the first site's files", 1, 5, "site-start#1=SIGINT", 130, interruptedLine("site-1"),
       1, 1},
      {"at the start of the second site", 1, 5, "site-start#2=SIGTERM", 143,
       interruptedLine("site-2"), 2, 2},
      {"between two sites", 1, 5, "site-finished#1=SIGINT", 130,
       "Export interrupted between two sites: no site is incomplete; run again to complete the "
       "export.\n",
       1, 0},
      {"after a page of a sequential site", 1, 5, "page-written#3=SIGTERM", 143,
       interruptedLine("site-1"), 1, 1},
      {"after a page of a parallel site", 2, 100, "page-written#7=SIGINT", 130,
       interruptedLine("site-1"), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    const Layout layout{.splitSize = c.splitSize, .workers = c.workers, .mappings = 2};
    fault::prepare(project, layout);
    const int articles = static_cast<int>(c.splitSize) * 2;
    project.addArticles("a.db", 1, articles);
    project.write("inject/footer.php", "<footer>old</footer>");
    ASSERT_EQ(project.run().status, 0);
    const std::string oldSitemap = project.read("export/site-1/sitemap.xml");
    project.write("inject/footer.php", "<footer>new, and longer than the old one</footer>");

    auto stopped = project.runSeamed({"--at", c.at});
    EXPECT_EQ(stopped.status, c.status) << stopped.out;
    EXPECT_EQ(stopped.err, c.err);
    // Standard output stops where the run stopped: no closing lines.
    std::string expectedStart = fault::runHeader(layout);
    for (int site = 1; site <= c.sitesPrinted; ++site) {
      expectedStart += fault::siteLine(site, static_cast<int>(c.splitSize));
      if (site != c.unfinished) expectedStart += fault::completedLine(site);
    }
    if (c.workers == 1) {
      EXPECT_EQ(stopped.out, expectedStart);
    }
    EXPECT_TRUE(stopped.out.starts_with(expectedStart)) << stopped.out;
    EXPECT_EQ(stopped.out.find("Total articles streamed"), std::string::npos);
    for (int site = 1; site <= 2; ++site) {
      for (int id : idsOf(site, c.splitSize, articles)) {
        expectOneOf(project, pagePath(site, id),
                    {pageWith(id, "<footer>old</footer>"),
                     pageWith(id, "<footer>new, and longer than the old one</footer>")});
      }
    }
    if (c.unfinished == 1) {
      // The unfinished site's sitemap is the old one, not a part of the new.
      EXPECT_EQ(project.read("export/site-1/sitemap.xml"), oldSitemap);
    }
    EXPECT_FALSE(project.exists("export/site-1/.sitemap.xml.part"));

    auto again = project.run();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    expectCompleteExport(project, layout, articles,
                         "<footer>new, and longer than the old one</footer>");
  }
}

TEST(InterruptionTest, AFreshExportStoppedAfterAPageLeavesNoPartOfASitemapOrIndex) {
  Project project;
  const Layout layout{.splitSize = 5, .workers = 1, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, kArticles);

  auto stopped = project.runSeamed({"--at", "page-written#2=SIGINT"});
  EXPECT_EQ(stopped.status, 130);
  EXPECT_EQ(stopped.err, interruptedLine("site-1"));
  EXPECT_EQ(project.read(pagePath(1, 1)), fault::pageOf(1));
  EXPECT_EQ(project.read(pagePath(1, 2)), fault::pageOf(2));
  EXPECT_FALSE(project.exists(pagePath(1, 5)));
  EXPECT_FALSE(project.exists("export/site-1/sitemap.xml"));
  EXPECT_FALSE(project.exists("export/site-1/.sitemap.xml.part"));
  EXPECT_FALSE(project.exists("export/site-1/index.html"));
  EXPECT_FALSE(project.exists("export/site-2"));

  auto again = project.run();
  EXPECT_EQ(again.status, 0) << again.err;
  expectCompleteExport(project, layout, kArticles, "");
}

// Stops sent at random moments of a re-export over large pages, written
// sequentially and in parallel: each page is the old one or the new one,
// never the new one followed by the old one's tail.
TEST(InterruptionTest, StopsAtRandomMomentsLeaveEveryPageOldOrNew) {
  const std::string oldFooter(300 * 1024, 'o');
  const std::string newFooter(200 * 1024, 'n');
  const int articles = 200;
  std::mt19937 random(std::random_device{}());
  int interrupted = 0;
  for (int round = 0; round < 6; ++round) {
    const int64_t workers = round % 2 == 0 ? 1 : 2;
    const int signal = round % 3 == 0 ? SIGINT : SIGTERM;
    SCOPED_TRACE("round " + std::to_string(round) + ", workers " + std::to_string(workers));
    Project project;
    const Layout layout{.splitSize = 100, .workers = workers, .mappings = 2};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, articles);
    project.write("inject/footer.php", oldFooter);
    ASSERT_EQ(project.run().status, 0);
    const std::string oldSitemaps[2] = {project.read("export/site-1/sitemap.xml"),
                                        project.read("export/site-2/sitemap.xml")};
    project.write("inject/footer.php", newFooter);

    fault::Spawned program(project, {}, {});
    // Once the run has begun, so that its handlers are in place.
    ASSERT_TRUE(program.waitForOutput("Streaming snippet articles from database...\n"));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random)));
    program.sendSignal(signal);
    auto result = program.finish();
    if (result.status != 0) {
      ++interrupted;
      EXPECT_EQ(result.status, signal == SIGINT ? 130 : 143) << result.err;
      EXPECT_TRUE(result.err.starts_with("Export interrupted")) << result.err;
    }
    for (int site = 1; site <= 2; ++site) {
      for (int id : idsOf(site, layout.splitSize, articles)) {
        expectOneOf(project, pagePath(site, id),
                    {pageWith(id, oldFooter), pageWith(id, newFooter)});
      }
      const std::string sitemap = "export/site-" + std::to_string(site) + "/sitemap.xml";
      // Sequential sitemaps list the pages in order, so the new one equals
      // the old; a parallel one is the old or a whole new one.
      const std::string now = project.read(sitemap);
      EXPECT_TRUE(now == oldSitemaps[site - 1] ||
                  (now.starts_with("<?xml") && now.ends_with("</urlset>")))
          << sitemap;
    }

    auto again = project.run();
    EXPECT_EQ(again.status, 0) << again.err;
    expectCompleteExport(project, layout, articles, newFooter);
  }
  // A round whose stop came after the run's end proves nothing, but the
  // moments are drawn so that most stops fall inside it.
  RecordProperty("interrupted_rounds", interrupted);
}

// A large script is copied under a temporary name and renamed into place:
// stopped (or killed outright) during the copy, the site holds the whole
// script or none, and the next run copies it whole.
TEST(InterruptionTest, AScriptCopyStoppedOrKilledHalfWayIsNeverLeftCutShort) {
  std::string script(48 * 1024 * 1024, 'x');
  script.replace(0, 17, "console.log('a');");
  std::mt19937 random(std::random_device{}());
  for (const int signal : {SIGTERM, SIGINT, SIGKILL, SIGKILL}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    Project project;
    const Layout layout{.splitSize = 5, .workers = 1, .mappings = 2};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, kArticles);
    project.write("inject/ars.js", script);

    fault::Spawned program(project, {}, {});
    ASSERT_TRUE(program.waitForOutput("Streaming snippet articles from database...\n"));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 120)(random)));
    program.sendSignal(signal);
    auto result = program.finish();
    if (signal != SIGKILL && result.status != 0) {
      EXPECT_EQ(result.status, signal == SIGINT ? 130 : 143) << result.err;
    }
    for (int site = 1; site <= 2; ++site) {
      const std::string copy = "export/site-" + std::to_string(site) + "/ars.js";
      if (project.exists(copy)) {
        EXPECT_TRUE(project.read(copy) == script) << copy;
      }
    }

    auto again = project.run();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(project.read("export/site-1/ars.js") == script);
    EXPECT_TRUE(project.read("export/site-2/ars.js") == script);
  }
}

TEST(InterruptionTest, AStopAtAnInteractivePromptEndsTheDialogueAtOnce) {
  Project project;
  const Layout layout{.splitSize = 5, .workers = 1, .mappings = 1};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 5);

  fault::Spawned program(project, {"-interactive"}, {.openStdin = true});
  ASSERT_TRUE(program.waitForOutput("Split size [5]: "));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  program.sendSignal(SIGINT);
  auto result = program.finish();
  EXPECT_EQ(result.status, 130);
  EXPECT_EQ(result.err, "Export interrupted: no site was begun; run again to complete it.\n");
  EXPECT_TRUE(result.out.ends_with("Split size [5]: ")) << result.out;
  EXPECT_FALSE(project.exists("export"));
}

TEST(InterruptionTest, AProducerThreadThatCannotStartIsFatal) {
  Project project;
  const Layout layout{.splitSize = 5, .workers = 1, .mappings = 1};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 5);

  auto result = project.runSeamed({"--refuse-thread", "producer"});
  EXPECT_EQ(result.status, 1);
  cli_expect::fatalLine(result.err,
                        "Error streaming articles: could not start producer thread: Resource "
                        "temporarily unavailable");
  EXPECT_FALSE(project.exists("export/site-1"));
}

}  // namespace
