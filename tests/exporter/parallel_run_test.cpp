// The parallel site run: mode choice, worker counts and batches, the
// failure paths, and equivalence with the sequential run.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/site_fixture.h"

namespace {

using testing_support::fileNames;
using testing_support::linesOf;
using testing_support::makeArticles;
using testing_support::SiteProject;

// The address that page names are appended to in the sitemap when the bucket is called "bucket".
const std::string kBase = "https://storage.googleapis.com/bucket";
// The last line of a run's output, in both modes and even when pages failed.
const std::string kDone = "Export completed for bucket: bucket (site)";

// Names the configured worker count, which can be higher than the count in the completed line: 52
// here and 51 there for 2601 articles.
std::string modeLine(int workers, int n) {
  return testing_support::numbered("  Parallel mode: ", workers) + std::string(" workers for ") +
         std::to_string(n) + " articles";
}
// Counts the workers that were started, and the articles handed to them whether or not their pages
// succeeded.
std::string completedLine(int n, int workers) {
  return testing_support::numbered("  Parallel export completed: ", n) + " articles with " +
         std::to_string(workers) + " workers";
}

// The <loc> values of a sitemap, in file order.
std::vector<std::string> sitemapURLs(const std::string& sitemap) {
  std::vector<std::string> urls;
  for (const std::string& line : linesOf(sitemap)) {
    if (!line.starts_with("  <url><loc>")) continue;
    // Both the opening "  <url><loc>" and the closing "</loc></url>" are 12 characters long, so
    // what lies between them is the URL, still XML-escaped.
    urls.push_back(line.substr(12, line.size() - 12 - 12));
  }
  return urls;
}

// Gives each test its own project with the smallest useful templates: a page is just its title,
// and the index is the slugs it lists, each followed by a comma. Expected files can then be
// written out in full.
class ParallelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("templates/article.gohtml", "{{.Title}}");
    project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}},{{end}}");
  }
  SiteProject project;
};

// Parallel mode needs at least two workers and 50 articles for each of them. Four workers need 200
// articles, so 199 run sequentially; zero and negative counts are sequential too.
TEST_F(ParallelRun, ModeNeedsTwoWorkersAndFiftyArticlesEach) {
  struct Case {
    int articles;
    int64_t workers;
    bool parallel;
  };
  const Case cases[] = {
      {199, 4, false}, {200, 4, true},   {500, 1, false},
      {500, 0, false}, {500, -3, false}, {100, 2, true},
  };
  for (const Case& c : cases) {
    project.config.WorkerCount = c.workers;
    const auto articles = makeArticles(c.articles);
    const auto lines = linesOf(project.exportSite(articles));
    if (c.parallel) {
      // Comparing the whole output also proves that no warning was printed.
      EXPECT_EQ(lines, (std::vector<std::string>{modeLine(int(c.workers), c.articles),
                                                 completedLine(c.articles, int(c.workers)), kDone}))
          << c.articles << " with " << c.workers;
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{kDone}) << c.articles << " with " << c.workers;
    }
    EXPECT_EQ(fileNames(project.site()).size(), size_t(c.articles) + 2);  // + index, robots
    // The cases share one folder, so pages left from a run of 500 would spoil the file count of
    // the next run of 100.
    std::filesystem::remove_all(project.site());
  }
}

// Failing every page makes each worker name itself in its error lines,
// which shows how the chunk was cut into batches.
class ParallelFailingPages : public ParallelRun {
 protected:
  // The base must run first, since it writes the template that is removed here. The index template
  // stays, so the index can still be built.
  void SetUp() override {
    ParallelRun::SetUp();
    std::filesystem::remove(project.root() / "templates" / "article.gohtml");
    project.config.Export.GenerateSitemap = true;
  }

  // Worker id for every slug, from the worker error lines.
  static std::map<std::string, int> workerOfSlug(const std::vector<std::string>& lines) {
    // Reads lines of the form "  Worker error: worker 0: error rendering a1: ...". The search for
    // the colon starts after the prefix, which holds a colon of its own. The slug ends at the next
    // colon, so slugs used with this helper must not contain one, and a repeated slug keeps only
    // its last worker.
    std::map<std::string, int> workers;
    const std::string prefix = "  Worker error: worker ";
    for (const std::string& line : lines) {
      if (!line.starts_with(prefix)) continue;
      const size_t colon = line.find(':', prefix.size());
      const int worker = std::stoi(line.substr(prefix.size(), colon - prefix.size()));
      const size_t slugStart = colon + std::string(": error rendering ").size();
      workers[line.substr(slugStart, line.find(':', slugStart) - slugStart)] = worker;
    }
    return workers;
  }
};

TEST_F(ParallelFailingPages, ParallelEveryFailureIsReportedAfterTheWorkers) {
  project.config.WorkerCount = 2;
  const auto articles = makeArticles(101);
  const auto lines = linesOf(project.exportSite(articles));
  // One mode line, one error for each article, then the completed line and the closing line.
  ASSERT_EQ(lines.size(), 1u + 101u + 2u);
  EXPECT_EQ(lines.front(), modeLine(2, 101));
  EXPECT_EQ(lines[101 + 1], completedLine(101, 2));
  EXPECT_EQ(lines.back(), kDone);
  // Only the form of each error is checked by position. Which article it belongs to is looked up
  // by slug, so the order of the errors does not matter.
  for (size_t i = 1; i <= 101; ++i) {
    EXPECT_TRUE(lines[i].starts_with("  Worker error: worker "));
    EXPECT_NE(lines[i].find(": error rendering template article.gohtml: "), std::string::npos)
        << lines[i];
  }
  // batchSize 51: worker 0 takes a1..a51, worker 1 a52..a101.
  const auto workers = workerOfSlug(lines);
  ASSERT_EQ(workers.size(), 101u);
  for (int k = 1; k <= 101; ++k)
    EXPECT_EQ(workers.at(testing_support::numbered("a", k)), k <= 51 ? 0 : 1);

  EXPECT_FALSE(project.siteHas("sitemap.xml"));  // no page rendered
  // The index takes its first 20 slugs from the article list, not from the pages that succeeded,
  // so it is complete although no page was rendered.
  std::string first20;
  for (int k = 1; k <= 20; ++k) first20 += testing_support::numbered("a", k) + ",";
  EXPECT_EQ(project.readPage("index.html"), first20);
}

// 2601 articles are just enough for 52 workers, which need 2600. Rounding 2601 / 52 up gives
// batches of 51, and 51 such batches use up all the articles, leaving nothing for the last worker.
TEST_F(ParallelFailingPages, ParallelStartsOnlyTheWorkersThatHaveABatch) {
  project.config.WorkerCount = 52;
  const auto articles = makeArticles(2601);
  const auto lines = linesOf(project.exportSite(articles));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), modeLine(52, 2601));
  EXPECT_EQ(lines[lines.size() - 2], completedLine(2601, 51));
  std::set<int> ids;
  for (const auto& [slug, worker] : workerOfSlug(lines)) ids.insert(worker);
  EXPECT_EQ(ids.size(), 51u);
  // With 51 different ids, a highest id of 50 means they run from 0 without a gap.
  EXPECT_EQ(*ids.rbegin(), 50);
}

TEST_F(ParallelRun, ParallelAndSequentialRunsGiveTheSameSite) {
  project.config.Export.GenerateSitemap = true;
  project.write("templates/article.gohtml", "{{range .RelatedArticles}}{{.Slug}},{{end}}");
  auto articles = makeArticles(300);
  // Index 7 is the article that would be "a8". Its "&" must stay as it is in the file name but be
  // escaped in the sitemap.
  articles[7].Slug = "fish&chips";
  project.exportSite(articles, "bucket", "seq");
  project.config.WorkerCount = 3;
  const auto lines = linesOf(project.exportSite(articles, "bucket", "par"));
  // Proves that the second run really was parallel; without this the comparison could pass between
  // two sequential runs.
  ASSERT_EQ(lines.front(), modeLine(3, 300));

  const auto seq = project.root() / "export" / "seq";
  const auto par = project.root() / "export" / "par";
  EXPECT_EQ(fileNames(seq), fileNames(par));
  EXPECT_EQ(testing_support::readFile(seq / "index.html"),
            testing_support::readFile(par / "index.html"));
  // The first ten related lists hold no random pick.
  for (int k = 1; k <= 10; ++k) {
    const std::string name =
        k == 8 ? "fish&chips.html" : testing_support::numbered("a", k) + ".html";
    EXPECT_EQ(testing_support::readFile(seq / name), testing_support::readFile(par / name));
  }
  const auto seqURLs = sitemapURLs(testing_support::readFile(seq / "sitemap.xml"));
  const auto parURLs = sitemapURLs(testing_support::readFile(par / "sitemap.xml"));
  EXPECT_EQ(seqURLs.size(), 300u);
  // Parallel workers may list URLs in another order, so order is ignored here, but a multiset
  // still catches a URL that is missing or listed twice.
  EXPECT_EQ(std::multiset<std::string>(seqURLs.begin(), seqURLs.end()),
            std::multiset<std::string>(parURLs.begin(), parURLs.end()));
  // The sequential sitemap does follow article order, so the renamed article is found at its own
  // index.
  EXPECT_EQ(seqURLs[7], kBase + "/fish&amp;chips.html");
  EXPECT_TRUE(testing_support::readFile(par / "sitemap.xml").ends_with("</loc></url>\n</urlset>"));
}

TEST_F(ParallelRun, ConcurrentPagesOfOneSlugStayWhole) {
  // Big pages make two writers of one file overlap if nothing keeps them
  // apart; each page is one letter repeated between its two markers.
  auto articles = makeArticles(200);
  // All 200 articles share one file name, and neighbouring articles use different letters, so a
  // mix of two pages shows up in the text.
  for (size_t i = 0; i < articles.size(); ++i) {
    articles[i].Slug = "same";
    articles[i].AITitle = std::string(1, char('a' + i % 26));
    articles[i].Snippet.Description = {std::string(150000, char('a' + i % 26))};
  }
  project.write("templates/article.gohtml",
                "BEGIN {{.Title}}\n{{index .AIBlocks 0}}\nEND {{.Title}}");
  // The expected page holds the description paragraph and nothing else, so the other sources of
  // content are emptied.
  for (auto& article : articles) {
    article.Snippet.RelatedKW.clear();
    article.Images.clear();
  }
  project.config.WorkerCount = 4;
  const auto lines = linesOf(project.exportSite(articles));
  EXPECT_EQ(lines.front(), modeLine(4, 200));

  const std::string page = project.readPage("same.html");
  ASSERT_TRUE(page.starts_with("BEGIN ")) << page.substr(0, 20);
  // Any of the articles may be the last to write, so the letter is read from the page itself:
  // "BEGIN " fills positions 0 to 5.
  const char letter = page[6];
  const std::string body = "<p>" + std::string(150000, letter) + "</p>";
  EXPECT_EQ(page,
            "BEGIN " + std::string(1, letter) + "\n" + body + "\nEND " + std::string(1, letter));
}

// A slug with a separator fails when its file is created, after rendering. Such a page keeps its
// sitemap entry, whereas pages that fail to render get none.
TEST_F(ParallelRun, ParallelWorkerWarningsArePrintedWholeAndURLsStillListed) {
  project.config.Export.GenerateSitemap = true;
  project.config.WorkerCount = 2;
  auto articles = makeArticles(100);
  for (auto& article : articles) article.Slug = "dir/" + article.Slug;
  const auto lines = linesOf(project.exportSite(articles));
  ASSERT_EQ(lines.size(), 100u + 3u);
  // The folder, with its closing separator, spelt the system's way; the
  // slug keeps its own "/".
  const std::string site = testing_support::printedPath(project.site(), "");
  // Leaves out the mode line and the two closing lines. The 100 lines between may come in any
  // order, and finding 100 different warnings among them shows that none was lost or mixed with
  // another.
  std::set<std::string> warnings(lines.begin() + 1, lines.end() - 2);
  for (int k = 1; k <= 100; ++k) {
    const std::string path = site + testing_support::numbered("dir/a", k) + ".html";
    EXPECT_EQ(warnings.count("Warning: could not create file " + path + ": open " + path +
                             ": slug holds a path separator"),
              1u)
        << k;
  }
  EXPECT_EQ(sitemapURLs(project.readPage("sitemap.xml")).size(), 100u);
}

TEST_F(ParallelRun, ParallelRunWithSitemapsOffTouchesNoSitemap) {
  // An older sitemap lies in the output folder before the run; with sitemaps off it must be
  // neither rewritten nor deleted.
  project.write("export/site/sitemap.xml", "old");
  project.config.WorkerCount = 2;
  const auto articles = makeArticles(100);
  project.exportSite(articles);
  EXPECT_EQ(project.readPage("sitemap.xml"), "old");
  // Shows that the run did write pages into the same folder, so the untouched sitemap is not the
  // result of a run that did nothing.
  EXPECT_EQ(project.readPage("a100.html"), "Title 100");
}

}  // namespace
