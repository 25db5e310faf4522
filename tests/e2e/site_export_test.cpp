// Site export through the built program: the files of a site from database
// rows, and the file-system faults that end in a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/project.h"

namespace {

using testing_support::Project;

// Public base URL of the first CSV row's bucket. The config sets no storage endpoint, so the
// expected URLs use this host, then the bucket name. The foldering, site1, appears in export paths
// but not in URLs.
const std::string kBase = "https://storage.googleapis.com/bucket-1";

// Writes the config, the bucket CSV and both templates, but no articles. Each test adds those
// itself before it calls run().
void prepare(const Project& project, bool sitemaps) {
  // The leading std::string makes each + a string append, since two literals cannot be added. The
  // parentheses keep the conditional from swallowing the rest of the expression. The closing "}}"
  // ends the export object and then the whole config.
  project.writeConfig(std::string(R"({"data_folder":"data","export_folder":"export",)") +
                      R"("inject_folder":"inject","split_size":3,"memory":{"batch_size":10},)" +
                      R"("export":{"generate_sitemap":)" + (sitemaps ? "true" : "false") + "}}");
  // Doubled quotes inside a quoted cell stand for one quote, so the first author is Ann "A". That
  // name tests JSON escaping in both schemas.
  project.write("CREATE.csv",
                "bucket,foldering,name\nbucket-1,site1,\"Ann \"\"A\"\"\"\nbucket-2,site2,Bo\n");
  project.write("templates/article.gohtml",
                "<title>{{.Title}}</title>\n<meta name=\"description\" content=\"{{.Description}}"
                "\">\n<script type=\"application/ld+json\">{{.Schema}}</script>\n"
                "{{range .RelatedArticles}}{{.Slug}} {{end}}");
  project.write(
      "templates/index.gohtml",
      "{{.Schema}}\n{{range .Articles}}<a href=\"{{.Slug}}.html\">{{.Title}}</a>\n{{end}}");
}

TEST(SiteExportProgram, WritesEverySiteFileExactly) {
  Project project;
  prepare(project, true);
  project.write("inject/ars.js", "ars();");
  // Ids 1 to 5 with a split size of 3 give site1 articles 1 to 3 and leave site2 a short chunk of
  // 4 and 5.
  project.addArticles("a.db", 1, 5);
  const auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;

  EXPECT_EQ(project.read("export/site1/robots.txt"),
            "User-agent: *\nAllow: /\nSitemap: " + kBase + "/sitemap.xml\n");
  EXPECT_EQ(project.read("export/site1/ars.js"), "ars();");
  // An exact comparison, so it also fixes the article order and the lack of a line feed after the
  // closing tag.
  EXPECT_EQ(project.read("export/site1/sitemap.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
            "  <url><loc>" +
                kBase + "/article-1.html</loc></url>\n  <url><loc>" + kBase +
                "/article-2.html</loc></url>\n  <url><loc>" + kBase +
                "/article-3.html</loc></url>\n</urlset>");
  // The related list for article 2 holds article 1 and article 2 itself, but not article 3. The
  // trailing space comes from the template's range body.
  EXPECT_EQ(
      project.read("export/site1/article-2.html"),
      "<title>Title 2</title>\n<meta name=\"description\" content=\"Paragraph one of 2.\">\n"
      "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
      "\"@type\":\"Article\",\"headline\":\"Title 2\",\"image\":\"https://img.example/2.jpg\","
      "\"datePublished\":\"2024-03-05T14:07:09Z\",\"author\":{\"@type\":\"Person\","
      "\"name\":\"Ann \\\"A\\\"\"}}</script>\narticle-1 article-2 ");
  EXPECT_EQ(project.read("export/site1/index.html"),
            "{\"@context\":\"https://schema.org\",\"@type\":\"CollectionPage\",\"name\":\"Ann "
            "\\\"A\\\" Ideas Blog Ideas\",\"description\":\"Explore our curated list of design "
            "inspirations on Ann \\\"A\\\" Ideas.\",\"url\":\"" +
                kBase +
                "/index.html\"}\n<a href=\"article-1.html\">Title 1</a>\n"
                "<a href=\"article-2.html\">Title 2</a>\n<a href=\"article-3.html\">Title 3</a>\n");
  // The second site holds the rest of the stream and nothing of the first.
  EXPECT_TRUE(project.exists("export/site2/article-4.html"));
  EXPECT_TRUE(project.exists("export/site2/article-5.html"));
  EXPECT_FALSE(project.exists("export/site2/article-1.html"));
}

TEST(SiteExportProgram, FileSystemFaultsEndInWarningsAndTheRunCompletes) {
  Project project;
  prepare(project, true);
  project.addArticles("a.db", 1, 5);
  // A full disk under one page, a folder in place of another, and a second
  // site whose folder cannot be made.
  std::filesystem::create_directories(project.path("export/site1/article-2.html"));
  // Opening this Linux device succeeds and writing to it reports a full disk, so the fault appears
  // at the write step, not at the open. The link needs its parent folder, which the call before it
  // creates.
  std::filesystem::create_symlink("/dev/full", project.path("export/site1/article-1.html"));
  project.write("export/site2", "a file where the site folder should be");
  const auto result = project.run();
  ASSERT_EQ(result.status, 3) << result.err;
  // Pages 1 and 2 of site1 plus 4 and 5 of site2 make four; robots.txt, sitemap.xml and index.html
  // of site2 make three. The failed mkdir is not counted as a file. Only this summary goes to
  // stderr, while the warnings go to stdout.
  EXPECT_EQ(result.err,
            "Export incomplete: 4 pages and 3 other files failed in 2 sites; the warnings above "
            "say which.\n");

  const std::string site1 = project.path("export/site1").string();
  const std::string site2 = project.path("export/site2").string();
  const std::string page1 = site1 + "/article-1.html";
  const std::string page2 = site1 + "/article-2.html";
  // Each warning is searched for separately, so their order is not checked. Pages 4 and 5 of site2
  // are covered only by the count above.
  for (const std::string& line : {
           "Warning: could not write file " + page1 + ": write " + page1 +
               ": No space left on device\n",
           "Warning: could not create file " + page2 + ": open " + page2 + ": Is a directory\n",
           "Warning: could not create export path: mkdir " + site2 + ": Not a directory\n",
           "Warning: could not create file " + site2 + "/robots.txt: open " + site2 +
               "/robots.txt: Not a directory\n",
           "Warning: could not create sitemap: open " + site2 + "/sitemap.xml: Not a directory\n",
           "Warning: could not create file " + site2 + "/index.html: open " + site2 +
               "/index.html: Not a directory\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin:\n" << result.out;
  }
  EXPECT_NE(result.out.find("All exports completed!"), std::string::npos);
  // The pages that could be written are there, and listed with the others.
  EXPECT_TRUE(project.exists("export/site1/article-3.html"));
  const std::string sitemap = project.read("export/site1/sitemap.xml");
  // A page whose file could not be written still keeps its sitemap entry.
  EXPECT_NE(sitemap.find("/article-1.html"), std::string::npos);
  EXPECT_NE(sitemap.find("/article-2.html"), std::string::npos);
}

}  // namespace
