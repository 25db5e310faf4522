// Hostile templates in a project: endless recursion and nesting beyond the
// engine's depth end in the render or load warnings, on the main thread and
// on worker threads alike, and the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/fault_support.h"

namespace {

using fault::Layout;
using fault::Project;

// Runs the program on article templates that exceed the engine's limits at two different stages.
// Endless recursion loads without complaint and fails separately for each page, so the index,
// which has its own template, is still written. Nesting that is too deep fails while the templates
// are loaded, which takes the pages and the index down together. Both runs must end with status 3
// and the usual closing lines instead of a crash.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Template r calls itself without any condition. Its text is short and well formed, so the fault
// shows only when a page is rendered.
const std::string kRecursion = R"({{define "r"}}{{template "r" .}}{{end}}{{template "r" .}})";

TEST(FaultTemplateTest, EndlessRecursionFailsEachPageAndTheRunGoesOn) {
  struct Case {
    const char* label;
    int articles;
    int64_t workers;
    std::string failure;  // the beginning of one article's failure line
  };
  // The failure is worded differently on each path: sequential rendering names the article at
  // once, while a worker's line starts with the worker. Both go on to name the template and the
  // exceeded limit.
  const Case cases[] = {
      {"sequential", 3, 1, "Warning: error rendering article-"},
      {"parallel", 100, 2, "  Worker error: worker "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 100, .workers = c.workers, .mappings = 1};
    fault::prepare(project, layout);
    project.write("templates/article.gohtml", kRecursion);
    project.addArticles("a.db", 1, c.articles);

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    // No other file is counted as failed; with 3 articles the summary reads "3 pages and 0 other
    // files failed in 1 site".
    EXPECT_EQ(result.err, fault::incomplete(c.articles, 0, 1));
    int failures = 0;
    for (const std::string& line : fault::lines(result.out)) {
      if (!line.starts_with(c.failure)) continue;
      ++failures;
      EXPECT_NE(line.find("error rendering template article.gohtml: "), std::string::npos) << line;
      EXPECT_NE(line.find("exceeded maximum"), std::string::npos) << line;
    }
    // One failure line for each article proves that a worker goes on to its next article after
    // hitting the limit.
    EXPECT_EQ(failures, c.articles) << result.out;
    EXPECT_TRUE(result.out.ends_with(fault::completedLine(1) + fault::closing(c.articles)));
    EXPECT_FALSE(project.exists("export/site-1/article-1.html"));
    EXPECT_TRUE(project.read("export/site-1/index.html").starts_with("article-1 article-2 "));
  }
}

// The 100000 nested blocks are all closed properly, so depth is the only thing wrong with the
// template. The index is lost too, although its own template is fine, hence 2 pages and 1 other
// file.
TEST(FaultTemplateTest, NestingBeyondTheLimitIsALoadError) {
  Project project;
  Layout layout{.mappings = 1};
  fault::prepare(project, layout);
  project.write("templates/article.gohtml",
                repeat("{{if true}}", 100000) + "x" + repeat("{{end}}", 100000));
  project.addArticles("a.db", 1, 2);

  auto result = fault::run(project);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, fault::incomplete(2, 1, 1));
  std::vector<std::string> warnings =
      fault::linesBetween(result.out, fault::runHeader(layout) + fault::siteLine(1, 2),
                          fault::completedLine(1) + fault::closing(2));
  ASSERT_EQ(warnings.size(), 4u);  // the load, two pages and the index
  EXPECT_TRUE(warnings[0].starts_with("Warning: template engine error: error parsing templates: "))
      << warnings[0];
  EXPECT_NE(warnings[0].find("nesting depth"), std::string::npos) << warnings[0];
}

}  // namespace
