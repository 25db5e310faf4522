// The exit status tells whether a completed run produced everything it
// should have: 0 and nothing on standard error when it did; 3 and a short
// summary on standard error when any page or other file failed. Standard
// output stays as it always was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;

// Plants a symlink at an output path before the run, so the program opens its usual file name but
// its writes land on the device and fail. Call it before the run and on a path that does not exist
// yet, since create_symlink throws when the name is taken.
void linkToDevFull(const Project& project, const std::string& relative) {
  // The export folders do not exist before the first run, and create_symlink does not create
  // parents.
  fs::create_directories(project.path(relative).parent_path());
  fs::create_symlink("/dev/full", project.path(relative));
}

TEST(ExitStatusTest, CleanRunsExitZeroAndPrintNothingOnStandardError) {
  struct Case {
    const char* label;
    Layout layout;
    int articles;
    std::vector<std::string> args;
    std::string warning;  // a warning line that is no failure
  };
  const std::vector<Case> cases = {
      {"sequential", Layout{.mappings = 2}, 7, {}, ""},
      {"parallel", Layout{.splitSize = 100, .workers = 2}, 100, {}, ""},
      {"unknown -template",
       Layout{},
       2,
       {"-template", "nope"},
       "Warning: Template 'nope' not found, using config default.\n"},
      {"mappings left without articles", Layout{.mappings = 3}, 1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    fault::prepare(project, c.layout);
    project.addArticles("a.db", 1, c.articles);
    fault::Spawned program(project, c.args, {});
    auto result = program.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The expected warning must come first and be followed directly by the split size line. With
    // an empty warning the output has to open with that line.
    EXPECT_TRUE(result.out.starts_with(c.warning + "Split size  : ")) << result.out;
    // The search starts just past the expected warning, so that one is skipped and a second one
    // anywhere later fails the case.
    EXPECT_EQ(result.out.find("Warning: ", c.warning.size()), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with(fault::closing(c.articles))) << result.out;
  }
}

// Each case damages one prepared project and then checks status, summary and warnings together.
// Article pages count as pages, while the index, robots.txt, the sitemap and script copies count
// as other files. With an empty templates folder and 3 articles, the three article pages and the
// index fail, giving "3 pages and 1 other file". A bad field in the article template leaves the
// index intact, giving 2 pages and 0 others.
TEST(ExitStatusTest, EachKindOfFailureExitsThreeWithASummary) {
  struct Case {
    const char* label;
    Layout layout;
    int articles;
    std::function<void(const Project&)> spoil;
    std::string err;
    std::vector<std::string> warnings;  // the warning lines, in order, as they begin
  };
  // Some of the lambdas below capture this string by reference, so it has to outlive the case
  // table.
  const std::string site = "export/site-1/";
  const std::vector<Case> cases = {
      {"empty templates folder",
       Layout{},
       3,
       [](const Project& p) {
         fs::remove_all(p.path("templates"));
         fs::create_directories(p.path("templates"));
       },
       "Export incomplete: 3 pages and 1 other file failed in 1 site; the warnings above say "
       "which.\n",
       {"Warning: template engine error: ", "Warning: error rendering article-1: ",
        "Warning: error rendering article-2: ", "Warning: error rendering article-3: ",
        "Warning: error rendering index: "}},
      {"template that does not parse",
       Layout{},
       2,
       [](const Project& p) { p.write("templates/article.gohtml", "{{if}}"); },
       fault::incomplete(2, 1, 1),
       {"Warning: template engine error: ", "Warning: error rendering article-1: ",
        "Warning: error rendering article-2: ", "Warning: error rendering index: "}},
      {"template naming a field that does not exist",
       Layout{},
       2,
       [](const Project& p) { p.write("templates/article.gohtml", "{{.NoSuchField}}"); },
       fault::incomplete(2, 0, 1),
       {"Warning: error rendering article-1: ", "Warning: error rendering article-2: "}},
      {"every page failing on workers", Layout{.splitSize = 100, .workers = 2}, 100,
       [](const Project& p) { p.write("templates/article.gohtml", "{{.NoSuchField}}"); },
       "Export incomplete: 100 pages and 0 other files failed in 1 site; the warnings above "
       "say which.\n",
       std::vector<std::string>(100, "  Worker error: worker ")},
      {"robots.txt that cannot be written",
       Layout{},
       2,
       [&](const Project& p) { linkToDevFull(p, site + "robots.txt"); },
       "Export incomplete: 0 pages and 1 other file failed in 1 site; the warnings above say "
       "which.\n",
       {"Warning: could not write file "}},
      {"a page that cannot be written",
       Layout{},
       2,
       [&](const Project& p) { linkToDevFull(p, site + "article-2.html"); },
       "Export incomplete: 1 page and 0 other files failed in 1 site; the warnings above say "
       "which.\n",
       {"Warning: could not write file "}},
      {"a script copy that cannot be created",
       Layout{},
       2,
       [&](const Project& p) {
         p.write("inject/head1.js", "console.log(1);");
         fs::create_directories(p.path(site));
         // The link dangles into a folder that does not exist, so creating the file through it
         // fails at open, unlike the /dev/full cases, which fail at write.
         fs::create_symlink("missing-folder/head1.js", p.path(site + "head1.js"));
       },
       fault::incomplete(0, 1, 1),
       {"Warning: could not create file "}},
      {"a sitemap that cannot be created",
       Layout{},
       2,
       [&](const Project& p) { fs::create_directories(p.path(site + "sitemap.xml")); },
       fault::incomplete(0, 1, 1),
       {"Warning: could not create sitemap: "}},
      {"failures in two sites",
       Layout{.splitSize = 2, .mappings = 2},
       4,
       [](const Project& p) {
         // Split size 2 puts articles 1 and 2 in site-1 and 3 and 4 in site-2, so article-4.html
         // belongs to the second site. One other file fails in the first and one page in the
         // second, which makes the summary count 2 sites.
         linkToDevFull(p, "export/site-1/robots.txt");
         linkToDevFull(p, "export/site-2/article-4.html");
       },
       "Export incomplete: 1 page and 1 other file failed in 2 sites; the warnings above say "
       "which.\n",
       {"Warning: could not write file ", "Warning: could not write file "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    fault::prepare(project, c.layout);
    project.addArticles("a.db", 1, c.articles);
    // Runs after the project is laid out, because it overwrites or removes files that the setup
    // wrote, and before the program starts.
    c.spoil(project);

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, c.err);
    // Standard output is what it always was: the run's lines with the
    // warnings among them, ending in the closing lines.
    EXPECT_TRUE(result.out.starts_with(fault::runHeader(c.layout))) << result.out;
    // The closing lines take the full article count even when pages failed: the case with one
    // unwritable page out of 2 still expects closing(2).
    EXPECT_TRUE(result.out.ends_with(fault::closing(c.articles))) << result.out;
    std::vector<std::string> warnings;
    for (const std::string& line : fault::lines(result.out)) {
      // Failures on workers are reported with an indented prefix of their own, so both forms are
      // collected.
      if (line.starts_with("Warning: ") || line.starts_with("  Worker error: ")) {
        warnings.push_back(line);
      }
    }
    // This has to be an ASSERT: the loop below indexes c.warnings by position and would read past
    // its end if the run printed more warnings than expected.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << result.out;
    for (size_t i = 0; i < warnings.size(); ++i) {
      // Only the beginnings are compared. In the worker case all 100 expected beginnings are the
      // same, so the order in which workers report does not matter.
      EXPECT_TRUE(warnings[i].starts_with(c.warnings[i])) << warnings[i];
    }
  }
}

TEST(ExitStatusTest, UnwritableRobotsTxtAndPageWarnLikePages) {
  // /dev/full opens and then refuses the first write.
  Project project;
  Layout layout{};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 2);
  linkToDevFull(project, "export/site-1/robots.txt");
  linkToDevFull(project, "export/site-1/article-1.html");

  auto result = fault::run(project);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, fault::incomplete(1, 1, 1));
  const std::string robots = project.path("export/site-1/robots.txt").string();
  const std::string page = project.path("export/site-1/article-1.html").string();
  // Compares the whole output, which pins the order as well: the robots.txt warning comes before
  // the page's, and both sit between the site line and the completed line.
  EXPECT_EQ(result.out, fault::runHeader(layout) + fault::siteLine(1, 2) +
                            "Warning: could not write file " + robots + ": write " + robots +
                            ": No space left on device\n" + "Warning: could not write file " +
                            page + ": write " + page + ": No space left on device\n" +
                            fault::completedLine(1) + fault::closing(2));
  // A failed write of article-1 must not stop the run; the next page is still written in full.
  EXPECT_EQ(project.read("export/site-1/article-2.html"), fault::pageOf(2));
}

TEST(ExitStatusTest, ArticleWithTheIndexSlugIsReportedAndTheIndexPageWins) {
  for (const int64_t workers : {1, 2}) {
    SCOPED_TRACE(workers);
    Project project;
    Layout layout{.splitSize = 100, .workers = workers};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, 99);
    // Articles 1 to 99 plus this one make 100, which equals the split size, so all of them share
    // site-1. The slug "index" gives this page the same path as the site's own index.html.
    project.addPosts(
        "a.db", {testing_support::Post{100, "kw", "index", R"([{"image_url": "u"}])", "Title 100",
                                       R"({"description": ["d"]})", "2024-03-05"}});

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    // The replaced article counts as one failed page, although a file exists at its path.
    EXPECT_EQ(result.err, fault::incomplete(1, 0, 1));
    const std::string path = project.path("export/site-1/index.html").string();
    std::vector<std::string> warnings;
    for (const std::string& line : fault::lines(result.out)) {
      if (line.starts_with("Warning: ")) warnings.push_back(line);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"Warning: page " + path +
                                                 " of the article with slug index is replaced "
                                                 "by the site's index page"});
    // The list of article slugs at the start shows that the file holds the index page and not the
    // article.
    EXPECT_TRUE(project.read("export/site-1/index.html").starts_with("article-1 article-2 "));
  }
}

}  // namespace
