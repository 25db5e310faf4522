// What the program does where the systems it runs on differ: UTF-8 in
// paths and arguments, file names Windows cannot hold, names that differ
// only in letter case, console line ends, and template names, whose letter
// case counts everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project.h"

namespace {

using testing_support::Project;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

const std::string kBase = "https://storage.googleapis.com/bucket-1";

void prepare(const Project& project) {
  project.writeConfig(R"({"data_folder":"data","export_folder":"export","split_size":50,)"
                      R"("memory":{"batch_size":10},"export":{"generate_sitemap":true}})");
  project.write("CREATE.csv", "bucket,foldering,name\nbucket-1,site1,Ann\n");
  project.write("templates/article.gohtml", "{{.Title}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
}

// One article per slug, in order, with the title "Title <n>" (n from 1).
void addSlugs(const Project& project, const std::vector<std::string>& slugs) {
  for (size_t i = 0; i < slugs.size(); ++i) {
    project.addArticles("a.db", static_cast<int>(i + 1), 1, "");
    // The helper names the slug after the id; give it the wanted one.
    testing_support::execSql(
        project.path("data/a.db"),
        "UPDATE posts SET slug = '" + slugs[i] + "' WHERE id = " + std::to_string(i + 1) + ";");
  }
}

std::string sitemapEntries(const std::vector<std::string>& slugs) {
  std::string entries;
  for (const std::string& slug : slugs) {
    entries += "  <url><loc>" + kBase + "/" + slug + ".html</loc></url>\n";
  }
  return entries;
}

TEST(SystemRules, ProjectPathsAndArgumentsInUtf8) {
  Project project("Zo\xC3\xAB/caf\xC3\xA9-sites");
  prepare(project);
  project.write("cr\xC3\xA9\x65r.csv", "bucket,foldering,name\nbucket-1,s\xC3\xAEte,Zo\xC3\xAB\n");
  addSlugs(project, {"cr\xC3\xA8me-br\xC3\xBBl\xC3\xA9\x65"});

  const auto result = project.run({"-create-csv", "cr\xC3\xA9\x65r.csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Create CSV  : cr\xC3\xA9\x65r.csv\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("[s\xC3\xAEte] Bucket: bucket-1 | Name: Zo\xC3\xAB | Articles: 1\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(project.read("export/s\xC3\xAEte/cr\xC3\xA8me-br\xC3\xBBl\xC3\xA9\x65.html"),
            "Title 1");
}

TEST(SystemRules, ErrorsNameTheProjectPathInTheSystemsSpelling) {
  Project project("Zo\xC3\xAB");
  prepare(project);
  const auto result = project.run({"-create-csv", "missing.csv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot open " + project.printed("missing.csv") + ": "),
            std::string::npos)
      << result.err;
}

// Each gets the create warning and no file on Windows, and is an ordinary
// page elsewhere; its sitemap entry stays either way.
TEST(SystemRules, SlugsWindowsCannotHoldAreRefusedThereOnly) {
  const std::vector<std::string> refused = {"a:b",  "a<b",   "a>b",       "say\"hi\"", "a|b",
                                            "why?", "star*", "tab\there", "CON",       "nul",
                                            "Com1", "lpt9",  "aux.tar",   "con .x"};
  Project project;
  prepare(project);
  std::vector<std::string> slugs = refused;
  slugs.push_back("plain");
  addSlugs(project, slugs);

  const auto result = project.run();
  // A run that left pages unwritten ends with status 3.
  ASSERT_EQ(result.status, kWindows ? 3 : 0) << result.err;
  for (const std::string& slug : refused) {
    const std::string path = project.printed("export/site1/" + slug + ".html");
    const std::string warning = "Warning: could not create file " + path + ": open " + path + ": ";
    if (kWindows) {
      EXPECT_NE(result.out.find(warning), std::string::npos) << slug << "\n" << result.out;
    } else {
      EXPECT_EQ(result.out.find(warning), std::string::npos) << slug;
      EXPECT_TRUE(project.exists("export/site1/" + slug + ".html")) << slug;
    }
  }
  EXPECT_EQ(project.read("export/site1/plain.html"), "Title 15");
  // Every page keeps its entry, refused or not.
  const std::string sitemap = project.read("export/site1/sitemap.xml");
  size_t entries = 0;
  for (size_t at = 0; (at = sitemap.find("<url><loc>", at)) != std::string::npos; ++at) {
    ++entries;
  }
  EXPECT_EQ(entries, slugs.size()) << sitemap;
  EXPECT_NE(sitemap.find(sitemapEntries({"a:b"})), std::string::npos) << sitemap;
  EXPECT_NE(sitemap.find(sitemapEntries({"CON"})), std::string::npos) << sitemap;
}

TEST(SystemRules, SlugsDifferingOnlyInCaseShareAFileOnWindows) {
  Project project;
  prepare(project);
  addSlugs(project, {"Page", "other", "page", "PAGE"});

  const auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string first =
      "Warning: slug page names the same file as slug Page (letter case is ignored); "
      "the later page wins\n";
  const std::string second =
      "Warning: slug PAGE names the same file as slug Page (letter case is ignored); "
      "the later page wins\n";
  if (kWindows) {
    EXPECT_NE(result.out.find(first + second), std::string::npos) << result.out;
    EXPECT_EQ(project.read("export/site1/page.html"), "Title 4");  // the last one
  } else {
    EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
    EXPECT_EQ(project.read("export/site1/Page.html"), "Title 1");
    EXPECT_EQ(project.read("export/site1/page.html"), "Title 3");
    EXPECT_EQ(project.read("export/site1/PAGE.html"), "Title 4");
  }
  // Each page keeps its entry.
  EXPECT_NE(project.read("export/site1/sitemap.xml")
                .find(sitemapEntries({"Page", "other", "page", "PAGE"})),
            std::string::npos);
}

TEST(SystemRules, AnswersEndingInCarriageReturnsAreTrimmed) {
  Project project;
  prepare(project);
  project.write("templates/classic.gohtml", "classic {{.Title}}");
  project.write("templates/modern.gohtml", "modern {{.Title}}");
  addSlugs(project, {"one", "two", "three"});

  const auto result = project.run({"-interactive"}, "2\r\n1\r\n1\r\n \r\n");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Split size : 2\nTemplate   : classic\nWorkers    : 1\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(project.read("export/site1/one.html"), "classic Title 1");
}

TEST(SystemRules, TemplateNamesMatchInExactLetterCase) {
  Project project;
  prepare(project);
  project.write("templates/modern.gohtml", "modern {{.Title}}");
  addSlugs(project, {"one"});

  auto result = project.run({"-template", "MODERN"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Warning: Template 'MODERN' not found, using config default.\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(project.read("export/site1/one.html"), "modern Title 1");  // the default style

  // A configured style spelt otherwise than its file falls back to the
  // article template, as a missing one does.
  project.writeConfig(R"({"data_folder":"data","export_folder":"export","template":"Modern",)"
                      R"("memory":{"batch_size":10}})");
  result = project.run();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.find("Warning"), std::string::npos) << result.out;
  EXPECT_EQ(project.read("export/site1/one.html"), "Title 1");
}

}  // namespace
