// A run stopped at fixed points through the test seams, on every system
// (on Windows the C library's signals stand for Ctrl-C and Ctrl-Break): the
// stop ends the run there with 130 or 143 and one line on standard error,
// and the next run completes every site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project.h"

namespace {

using testing_support::Project;

void prepare(const Project& project) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": 3,
      "worker_count": 1, "export": {"generate_sitemap": true}, "memory": {"batch_size": 10}})");
  project.write("templates/article.gohtml", "<p>{{.Title}}</p>");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  project.write("CREATE.csv", "bucket,foldering,name\nb1,site-1,A\nb2,site-2,B\n");
  project.addArticles("a.db", 1, 6);
}

TEST(InterruptionSeamTest, AStopEndsTheRunWithItsStatusAndTheNextRunCompletesIt) {
  struct Case {
    std::string at;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"page-written#2=SIGINT", 130,
       "Export interrupted: site site-1 is incomplete; run again to complete it.\n"},
      {"site-start#2=SIGTERM", 143,
       "Export interrupted: site site-2 is incomplete; run again to complete it.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Project project;
    prepare(project);
    auto stopped = project.runSeamed({"--at", c.at});
    EXPECT_EQ(stopped.status, c.status);
    EXPECT_EQ(stopped.err, c.err);
    EXPECT_EQ(stopped.out.find("All exports completed!"), std::string::npos);
    EXPECT_FALSE(project.exists("export/site-2/index.html"));

    auto again = project.run();
    EXPECT_EQ(again.status, 0) << again.err;
    for (const char* site : {"site-1", "site-2"}) {
      const std::string folder = std::string("export/") + site + "/";
      EXPECT_TRUE(project.read(folder + "sitemap.xml").ends_with("</urlset>")) << site;
      EXPECT_TRUE(project.exists(folder + "index.html")) << site;
      EXPECT_FALSE(project.exists(folder + ".sitemap.xml.part")) << site;
    }
  }
}

}  // namespace
