// The site exporter end to end within the process: assets, pages, sitemap
// and index of a sequential run, with every warning path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "site/content_layout.h"
#include "support/site_fixture.h"

namespace {

using testing_support::linesOf;
using testing_support::makeArticle;
using testing_support::makeArticles;
using testing_support::SiteProject;

// The endpoint expected when the configuration names none; kBase adds the bucket that most tests
// export to.
const std::string kEndpoint = "https://storage.googleapis.com";
const std::string kBase = kEndpoint + "/bucket";
// The completion line comes last in the output, after any warnings, so a run whose output equals
// kDone had no warning.
const std::string kDone = "Export completed for bucket: bucket (site)\n";
const std::string kSitemapHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";

// The URL goes in as given. A caller whose slug holds a character that XML escapes must pass the
// escaped form, as with "fish&amp;chips".
std::string entry(const std::string& url) { return "  <url><loc>" + url + "</loc></url>\n"; }

// Every ArticleData field on a line of its own.
const char* kFieldDump =
    "T={{.Title}}\n"
    "D={{.Description}}\n"
    "C={{.Canonical}}\n"
    "S={{.Schema}}\n"
    "N={{.SiteName}}|{{.AuthorName}}\n"
    "DATE={{.Date}}|{{.CreatedAt}}\n"
    "BLOCKS={{len .AIBlocks}}:{{index .AIBlocks 0}}\n"
    "IMAGES={{range .Images}}{{.ImageURL}};{{end}}\n"
    "REL={{range .RelatedArticles}}{{.Slug}}/{{.Title}}/{{.Keyword}};{{end}}\n"
    "IH={{.InjectHeader}}\n"
    "IF={{.InjectFooter}}|IA={{.InjectAds}}\n"
    "HAS={{.HasAIBlocks}}|{{.HasRelated}}\n"
    "CB={{.ContentBody}}\n"
    "MAIN={{with .MainImage}}{{.ImageURL}}|{{.Title}}{{else}}none{{end}}\n"
    "ADD={{range .AdditionalImages}}{{.ImageURL}};{{end}}\n"
    "HI={{.HeaderInject}}|FI={{.FooterInject}}\n";

const char* kRelatedOnly = "{{range .RelatedArticles}}{{.Slug}},{{end}}";

// A line of a rendered page: the text after "<key>=".
std::string field(const std::string& page, const std::string& key) {
  // Only the first matching line is returned, so a value that spans several lines is cut at its
  // first newline. Script elements are therefore looked up in the whole page instead.
  for (const std::string& line : linesOf(page)) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  // A missing key gives a text that names it, so a failed comparison shows which field was absent
  // and an empty value stays distinct from a missing one.
  return "<no " + key + ">";
}

// The bucket part is inserted unchanged between two slashes. "bucket/" thus gives
// "bucket//ars.js", and an empty bucket leaves two slashes after the endpoint. No newline follows
// the last element.
std::string scripts(const std::string& bucketPart) {
  return "<script src=\"" + kEndpoint + "/" + bucketPart + "/ars.js\"></script>\n<script src=\"" +
         kEndpoint + "/" + bucketPart + "/head1.js\"></script>\n<script src=\"" + kEndpoint + "/" +
         bucketPart + "/head2.js\"></script>";
}

// Gives each test its own project with an article and an index template. Tests adjust the
// templates, inject files and configuration before calling exportSite, then read the site folder
// back.
class SiteExport : public ::testing::Test {
 protected:
  void SetUp() override {
    project.write("templates/article.gohtml", kFieldDump);
    project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}},{{end}}");
  }
  SiteProject project;
};

TEST_F(SiteExport, RobotsTxtAndScriptElementsFollowTheBucketName) {
  struct Case {
    std::string bucket, base, scriptBucket;
  };
  const Case cases[] = {
      {"bucket", kBase, "bucket"},
      {"bucket/", kBase, "bucket/"},  // scripts keep the slash, the base URL drops it
      {"", kEndpoint, ""},
  };
  // With the mask cleared, the mode on disk is exactly the one the exporter asked for. A usual
  // mask of 022 would turn 0666 into 0644 and hide a wrong request.
  const mode_t old = umask(0);
  for (const Case& c : cases) {
    const auto articles = makeArticles(1);
    project.exportSite(articles, c.bucket);
    EXPECT_EQ(project.readPage("robots.txt"),
              "User-agent: *\nAllow: /\nSitemap: " + c.base + "/sitemap.xml\n")
        << c.bucket;
    struct stat st;
    ASSERT_EQ(stat(project.sitePath("robots.txt").c_str(), &st), 0);
    const std::string page = project.readPage("a1.html");
    EXPECT_EQ(field(page, "C"), c.base + "/a1.html");
    // The script block covers three lines, so it is cut out of the page by its expected length;
    // field() would return only the first element.
    EXPECT_EQ(page.substr(page.find("IH=") + 3, scripts(c.scriptBucket).size()),
              scripts(c.scriptBucket))
        << c.bucket;
    // Removing the file makes the next run create it anew. After the last case this also lets the
    // empty run below show the mode of a newly created file.
    std::filesystem::remove(project.sitePath("robots.txt"));
  }
  // Created with 0644; an existing one is rewritten on every run, also with
  // sitemaps off and with no article at all.
  project.exportSite({});
  struct stat st;
  ASSERT_EQ(stat(project.sitePath("robots.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  umask(old);
  // Unlike the scripts, which are left alone when present, robots.txt must replace what is already
  // there.
  project.write("export/site/robots.txt", "stale");
  project.exportSite({});
  EXPECT_EQ(project.readPage("robots.txt"),
            "User-agent: *\nAllow: /\nSitemap: " + kBase + "/sitemap.xml\n");
}

TEST_F(SiteExport, ConfiguredStorageEndpointNamesTheBaseURL) {
  // The trailing slash is dropped before the bucket is added, so the result has one slash between
  // host and bucket.
  project.config.StorageEndpoint = "https://objects.example/";
  project.exportSite({});
  EXPECT_EQ(project.readPage("robots.txt"),
            "User-agent: *\nAllow: /\nSitemap: https://objects.example/bucket/sitemap.xml\n");
}

TEST_F(SiteExport, ScriptsAreCopiedOnlyWhenAbsentFromTheSite) {
  project.write("inject/ars.js", "ars");
  project.write("inject/head1.js", "new head1");
  // head1.js exists in both places with different contents, which shows that the copy already in
  // the site wins. ars.js exists only in the inject folder and is copied.
  project.write("export/site/head1.js", "old head1");
  const mode_t old = umask(0);
  // Comparing the whole output also shows that the missing head2.js causes no warning.
  EXPECT_EQ(project.exportSite({}), kDone);
  umask(old);
  EXPECT_EQ(project.readPage("ars.js"), "ars");
  EXPECT_EQ(project.readPage("head1.js"), "old head1");
  EXPECT_FALSE(project.siteHas("head2.js"));  // nothing to copy
  struct stat st;
  ASSERT_EQ(stat(project.sitePath("ars.js").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SiteExport, ConstructionWarningsComeInOrderAndTheRunStillCompletes) {
  std::filesystem::remove_all(project.root() / "templates");
  // A regular file in place of the folder makes the operations below it fail with "Not a
  // directory". Unlike removed permissions, this also works when the tests run as root.
  project.write("export", "a file where the export folder should be");
  project.config.Export.GenerateSitemap = true;
  const auto articles = makeArticles(1);
  const auto lines = linesOf(project.exportSite(articles));
  const std::string exportDir = (project.root() / "export").string();
  const std::string site = project.site().string();
  // Export folder, templates, robots.txt, sitemap, page, index and completion give one line each.
  // The page fails while rendering, so no attempt to create a1.html is reported.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0],
            "Warning: could not create export path: mkdir " + exportDir + ": Not a directory");
  // Only the start is compared, because the rest of the message comes from the failed template
  // lookup.
  EXPECT_TRUE(lines[1].starts_with("Warning: template engine error: error parsing templates: "))
      << lines[1];
  EXPECT_EQ(lines[2], "Warning: could not create file " + site + "/robots.txt: open " + site +
                          "/robots.txt: Not a directory");
  EXPECT_EQ(lines[3],
            "Warning: could not create sitemap: open " + site + "/sitemap.xml: Not a directory");
  EXPECT_EQ(lines[4],
            "Warning: error rendering a1: error rendering template article.gohtml: "
            "no template set is loaded");
  EXPECT_EQ(lines[5],
            "Warning: error rendering index: error rendering template index.gohtml: "
            "no template set is loaded");
  EXPECT_EQ(lines[6] + "\n", kDone);
}

// The templates are intact here, so pages and index do render and each fails when its file is
// created. The full comparison also fixes the order: scripts, robots.txt, sitemap, pages, index.
TEST_F(SiteExport, UncreatableExportFolderWarnsForEveryFile) {
  project.write("export", "a file");
  project.write("inject/ars.js", "ars");  // a script to copy, which cannot be
  project.config.Export.GenerateSitemap = true;
  const auto articles = makeArticles(2);
  const std::string site = project.site().string();
  const auto notDir = [&](const std::string& name) {
    return "Warning: could not create file " + site + "/" + name + ": open " + site + "/" + name +
           ": Not a directory";
  };
  EXPECT_EQ(linesOf(project.exportSite(articles)),
            (std::vector<std::string>{
                "Warning: could not create export path: mkdir " +
                    (project.root() / "export").string() + ": Not a directory",
                notDir("ars.js"), notDir("robots.txt"),
                "Warning: could not create sitemap: open " + site + "/sitemap.xml: Not a directory",
                notDir("a1.html"), notDir("a2.html"), notDir("index.html"),
                "Export completed for bucket: bucket (site)"}));
}

TEST_F(SiteExport, PageRecordCarriesEveryField) {
  project.write("inject/footer.php", "<footer>f</footer>");
  project.write("inject/adsinarticle.php", "<ad/>");
  SnippetArticle article = makeArticle(1);
  article.AITitle = "";
  article.Keyword = "garden  \"ideas\"";
  article.Images = {
      {"https://i/1.jpg", "one"}, {"https://i/2.jpg", "two"}, {"https://i/3.jpg", ""}};
  article.Snippet.RelatedKW = {"only"};  // fewer than two: no random headings
  // The first paragraph is one character over the limit, so the description is its first 160
  // characters plus "...". The second paragraph must not show up in it.
  article.Snippet.Description = {std::string(161, 'd'), "second"};
  article.CreatedAt = "2024-03-05T14:07:09Z";
  const std::vector<SnippetArticle> articles = {article};

  EXPECT_EQ(project.exportSite(articles, "bucket", "site", "Jane \"JD\" Doe"), kDone);
  const std::string page = project.readPage("a1.html");
  // The expected body comes from the same renderer with the same arguments, so this checks what
  // the exporter passes on, not the markup itself. It works because a single related keyword keeps
  // the output free of random choices.
  const std::string body = renderSnippetContent(article.Snippet.Description, article.Images,
                                                article.Snippet.RelatedKW, "<ad/>", "modern");
  // The quotes arrive unchanged: the template engine inserts values without HTML escaping. In the
  // schema below they are escaped as JSON requires.
  EXPECT_EQ(field(page, "T"), "Garden \"ideas\"");
  EXPECT_EQ(field(page, "D"), std::string(160, 'd') + "...");
  EXPECT_EQ(field(page, "C"), kBase + "/a1.html");
  EXPECT_EQ(field(page, "S"),
            "{\"@context\":\"https://schema.org\",\"@type\":\"Article\","
            "\"headline\":\"Garden \\\"ideas\\\"\",\"image\":\"https://i/1.jpg\","
            "\"datePublished\":\"2024-03-05T14:07:09Z\","
            "\"author\":{\"@type\":\"Person\",\"name\":\"Jane \\\"JD\\\" Doe\"}}");
  EXPECT_EQ(field(page, "N"), "Jane \"JD\" Doe Ideas|Jane \"JD\" Doe");
  EXPECT_EQ(field(page, "DATE"), "Mar 05, 2024|2024-03-05T14:07:09Z");
  EXPECT_EQ(field(page, "BLOCKS"), "1:" + body);
  EXPECT_EQ(field(page, "IMAGES"), "https://i/1.jpg;https://i/2.jpg;https://i/3.jpg;");
  // With one article in the chunk, the window holds only the article itself, so the page lists
  // itself as related.
  EXPECT_EQ(field(page, "REL"), "a1/Garden \"ideas\"/Garden \"ideas\";");
  EXPECT_EQ(field(page, "IF"), "<footer>f</footer>|IA=<ad/>");
  EXPECT_EQ(field(page, "HAS"), "true|true");
  EXPECT_EQ(field(page, "CB"), body);  // no modern.gohtml: article.gohtml with the body
  EXPECT_EQ(field(page, "MAIN"), "https://i/1.jpg|one");
  // The first image is the main one, and the additional images are the rest in their order. IMAGES
  // above still holds all three.
  EXPECT_EQ(field(page, "ADD"), "https://i/2.jpg;https://i/3.jpg;");
  // The trailing newline in the searched text shows that nothing follows the third script element
  // in this field.
  EXPECT_NE(page.find("IH=" + scripts("bucket") + "\n"), std::string::npos);
  EXPECT_NE(page.find("HI=" + scripts("bucket") + "|FI=<footer>f</footer>\n"), std::string::npos);
}

TEST_F(SiteExport, PageWithoutImagesOrParagraphs) {
  SnippetArticle article = makeArticle(1);
  article.Images.clear();
  // An empty snippet has neither paragraphs nor related keywords, so the description falls back to
  // a sentence built from the title.
  article.Snippet = {};
  const std::vector<SnippetArticle> articles = {article};
  project.exportSite(articles);
  const std::string page = project.readPage("a1.html");
  EXPECT_EQ(field(page, "D"), "Explore Title 1 ideas and inspiration.");
  EXPECT_NE(field(page, "S").find("\"image\":\"\","), std::string::npos);
  EXPECT_EQ(field(page, "MAIN"), "none");
  EXPECT_EQ(field(page, "ADD"), "");
  // The block list still has one element, an empty text, so a template may index block 0 without
  // checking. HasAIBlocks is what tells that there is no content.
  EXPECT_EQ(field(page, "BLOCKS"), "1:");
  EXPECT_EQ(field(page, "HAS"), "false|true");
  EXPECT_EQ(field(page, "IF"), "|IA=");  // no inject folder at all
}

TEST_F(SiteExport, StyleTemplateIsChosenByItsFileForEveryPage) {
  // The first line marks which template was used. With a style template the body is passed in
  // AIBlocks alone and ContentBody stays empty; the fallback to article.gohtml gets it in both.
  const char* styleDump = "STYLE\nCB={{.ContentBody}}\nBLOCKS={{index .AIBlocks 0}}\n";
  struct Case {
    std::string configured, styleFile;
  };
  const Case cases[] = {{"", "modern.gohtml"}, {"cyberpunk", "cyberpunk.gohtml"}};
  for (const Case& c : cases) {
    project.config.Template = c.configured;
    project.write("templates/" + c.styleFile, styleDump);
    SnippetArticle article = makeArticle(1);
    // Without related keywords the headings are not random, so the body can be rendered a second
    // time below and compared.
    article.Snippet.RelatedKW.clear();
    const std::vector<SnippetArticle> articles = {article};
    project.exportSite(articles);
    const std::string page = project.readPage("a1.html");
    // An empty setting means the style "modern", both for the template file name and for the style
    // passed to the body renderer.
    const std::string style = c.configured.empty() ? "modern" : c.configured;
    EXPECT_TRUE(page.starts_with("STYLE\n")) << c.styleFile;
    EXPECT_EQ(field(page, "CB"), "") << c.styleFile;
    EXPECT_EQ(field(page, "BLOCKS"),
              renderSnippetContent(article.Snippet.Description, article.Images, {}, "", style));
    // Removed so that modern.gohtml is gone when the next case asks for another style and cannot
    // stand in for it.
    std::filesystem::remove(project.root() / "templates" / c.styleFile);
  }
}

TEST_F(SiteExport, MissingStyleAndArticleTemplatesFailEveryPage) {
  // The style template was never written, so this takes away the fallback as well. The warning
  // names article.gohtml, the last one tried.
  std::filesystem::remove(project.root() / "templates" / "article.gohtml");
  project.config.Export.GenerateSitemap = true;
  const auto articles = makeArticles(2);
  const auto lines = linesOf(project.exportSite(articles));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(
      "Warning: error rendering a1: error rendering template article.gohtml: "))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Warning: error rendering a2: "));
  EXPECT_EQ(lines[2] + "\n", kDone);
  EXPECT_FALSE(project.siteHas("a1.html"));
  // No page rendered, so the sitemap has no entries, but it is still a complete document with its
  // closing tag.
  EXPECT_EQ(project.readPage("sitemap.xml"), kSitemapHead + "</urlset>");
  EXPECT_EQ(project.readPage("index.html"), "a1,a2,");  // failed pages stay listed
}

TEST_F(SiteExport, SitemapListsRenderedPagesExactly) {
  project.config.Export.GenerateSitemap = true;
  // The second article's template run fails; the others render.
  project.write("templates/article.gohtml",
                "{{if eq .Title \"Title 2\"}}{{index .Images 7}}{{end}}{{range "
                ".RelatedArticles}}{{.Slug}},{{end}}");
  auto articles = makeArticles(3);
  // The ampersand must be escaped in the sitemap, while the file name and the related lists keep
  // the slug as it is.
  articles[0].Slug = "fish&chips";
  const auto lines = linesOf(project.exportSite(articles));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(
      "Warning: error rendering a2: error rendering template article.gohtml: "))
      << lines[0];
  EXPECT_EQ(project.readPage("sitemap.xml"), kSitemapHead + entry(kBase + "/fish&amp;chips.html") +
                                                 entry(kBase + "/a3.html") + "</urlset>");
  EXPECT_TRUE(project.siteHas("fish&chips.html"));
  EXPECT_FALSE(project.siteHas("a2.html"));
  EXPECT_EQ(project.readPage("a3.html"), "fish&chips,a2,a3,");  // the failed page still listed
}

TEST_F(SiteExport, WarningsOfPagesComeInArticleOrder) {
  // Pages are written while later ones render; the console must still read
  // as if each page were rendered and written before the next. Enough
  // articles that rendering runs far ahead of writing.
  project.config.Export.GenerateSitemap = true;
  // Indexing image 7 fails when the template runs, not when it is parsed. Articles titled "fail"
  // therefore lose their page while the others use the same template normally.
  project.write("templates/article.gohtml",
                "{{if eq .Title \"fail\"}}{{index .Images 7}}{{end}}{{.Title}}");
  auto articles = makeArticles(400);
  std::vector<std::string> expected;
  std::string sitemap = kSitemapHead;
  for (size_t i = 0; i < articles.size(); ++i) {
    SnippetArticle& article = articles[i];
    // These articles fail to render, so they get a warning and no sitemap entry. The continue lets
    // this case win where both conditions hold, as for i = 7, since an unrendered page never
    // reaches the writing step.
    if (i % 3 == 1) {
      article.AITitle = "fail";
      expected.push_back("Warning: error rendering " + article.Slug + ": ");
      continue;
    }
    // A slash in the slug makes the page render but fail on creation. The loop goes on to add the
    // sitemap entry, because entries follow rendering and not writing: i = 2 gives a warning and
    // an entry.
    if (i % 5 == 2) {
      article.Slug = "dir/" + article.Slug;
      expected.push_back("Warning: could not create file " + project.sitePath(article.Slug) +
                         ".html: ");
    }
    sitemap += entry(kBase + "/" + article.Slug + ".html");
  }
  const auto lines = linesOf(project.exportSite(articles));
  // One line for each expected warning, plus the completion line.
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(expected[i])) << i << ": " << lines[i];
  }
  EXPECT_EQ(lines.back() + "\n", kDone);
  EXPECT_EQ(project.readPage("sitemap.xml"), sitemap + "</urlset>");
  // The last article has i = 399, which meets neither condition, so its page shows that writing
  // kept up to the end of the run.
  EXPECT_EQ(project.readPage("a400.html"), "Title 400");
}

TEST_F(SiteExport, SitemapsOffLeaveAnOldSitemapAlone) {
  project.write("export/site/sitemap.xml", "old");
  const auto articles = makeArticles(2);
  EXPECT_EQ(project.exportSite(articles), kDone);
  // With sitemaps off, the exporter neither rewrites nor deletes a sitemap it finds, even though
  // that file may no longer match the pages.
  EXPECT_EQ(project.readPage("sitemap.xml"), "old");
  EXPECT_TRUE(project.siteHas("a2.html"));
}

TEST_F(SiteExport, SlugsNameFilesDirectlyInTheSiteFolder) {
  project.config.Export.GenerateSitemap = true;
  project.write("templates/article.gohtml", "page {{.Title}}");
  const std::string site = project.site().string();
  struct Case {
    std::string slug;
    std::string file;     // expected file in the site folder, or "" for none
    std::string warning;  // expected warning, or ""
  };
  // Joined from pieces because a single literal would end at its zero byte when converted to a
  // string. The slug has five characters, with the zero byte in the middle.
  const std::string nul = std::string("nul") + '\0' + "x";
  // Since ".html" is appended, ".." becomes the ordinary file name "...html" and does not name the
  // parent folder. Both kinds of slash are refused before the file is opened, with a message of
  // their own.
  const Case cases[] = {
      {"..", "...html", ""},
      {".", "..html", ""},
      {"", ".html", ""},
      {"with space", "with space.html", ""},
      {"../escape", "",
       "Warning: could not create file " + site + "/../escape.html: open " + site +
           "/../escape.html: slug holds a path separator"},
      {"a\\b", "",
       "Warning: could not create file " + site + "/a\\b.html: open " + site +
           "/a\\b.html: slug holds a path separator"},
      {nul, "",
       "Warning: could not create file " + site + "/" + nul + ".html: open " + site + "/" + nul +
           ".html: Invalid argument"},
  };
  std::vector<SnippetArticle> articles;
  std::string expectedOut, expectedSitemap = kSitemapHead;
  for (const Case& c : cases) {
    SnippetArticle article = makeArticle(int(articles.size()) + 1);
    article.Slug = c.slug;
    articles.push_back(article);
    if (!c.warning.empty()) expectedOut += c.warning + "\n";
    // Every rendered page gets its entry, written or not.
    expectedSitemap += entry(kBase + "/" + c.slug + ".html");
  }
  // Comparing the complete output shows that the first four slugs cause no warning and that the
  // rest are reported in article order.
  EXPECT_EQ(project.exportSite(articles), expectedOut + kDone);
  for (const Case& c : cases) {
    if (!c.file.empty()) {
      EXPECT_TRUE(project.siteHas(c.file)) << c.file;
    }
  }
  // "../escape" would resolve to the folder above the site, so that is the place to look for a
  // stray file.
  EXPECT_FALSE(std::filesystem::exists(project.root() / "export" / "escape.html"));
  // A path handed on as a C string would end at the zero byte and create a file called "nul".
  EXPECT_FALSE(project.siteHas("nul"));
  EXPECT_FALSE(project.siteHas("nul.html"));
  EXPECT_EQ(project.readPage("sitemap.xml"), expectedSitemap + "</urlset>");
}

TEST_F(SiteExport, SameSlugTwiceKeepsTheLaterPageAndListsItTwice) {
  project.config.Export.GenerateSitemap = true;
  project.write("templates/article.gohtml", "{{.Title}}");
  auto articles = makeArticles(2);
  // Both articles now map to a1.html. The later one in chunk order must win, even though pages are
  // rendered and written at overlapping times.
  articles[1].Slug = "a1";
  project.exportSite(articles);
  EXPECT_EQ(project.readPage("a1.html"), "Title 2");
  EXPECT_EQ(project.readPage("sitemap.xml"),
            kSitemapHead + entry(kBase + "/a1.html") + entry(kBase + "/a1.html") + "</urlset>");
}

TEST_F(SiteExport, PageThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  project.config.Export.GenerateSitemap = true;
  std::filesystem::create_directories(project.site());
  // Opening /dev/full succeeds but writing to it fails for lack of space. The link thus reaches
  // the write error, which has a different message from a failed creation.
  std::filesystem::create_symlink("/dev/full", project.site() / "a1.html");
  const auto articles = makeArticles(2);
  const std::string path = project.sitePath("a1.html");
  EXPECT_EQ(project.exportSite(articles), "Warning: could not write file " + path + ": write " +
                                              path + ": No space left on device\n" + kDone);
  EXPECT_TRUE(project.siteHas("a2.html"));
  // The page that could not be written keeps its entry, since it was rendered.
  EXPECT_EQ(project.readPage("sitemap.xml"),
            kSitemapHead + entry(kBase + "/a1.html") + entry(kBase + "/a2.html") + "</urlset>");
}

TEST_F(SiteExport, RelatedListsFollowTheWindowRules) {
  project.write("templates/article.gohtml", kRelatedOnly);
  const auto articles = makeArticles(150);
  EXPECT_EQ(project.exportSite(articles), kDone);
  std::string predecessors;
  for (int k = 1; k <= 10; ++k) {
    // The list grows by the article's own slug each round, so page k must list the first k
    // articles in order, itself included.
    predecessors += testing_support::numbered("a", k) + ",";
    EXPECT_EQ(project.readPage(testing_support::numbered("a", k) + ".html"), predecessors) << k;
  }
  // Ten distinct articles, all from positions first..k.
  const auto picksFrom = [&](int k, int first) {
    const std::string page = project.readPage(testing_support::numbered("a", k) + ".html");
    std::set<int> distinct;
    int count = 0;
    // Each entry is a letter, a number and a comma. For "a12,a7," the first round reads "12"
    // between start + 1 = 1 and the comma at 3, then moves on to 4. The loop step counts entries,
    // so repeated ones show up as count above the size of the set.
    for (size_t start = 0; start < page.size(); ++count) {
      const size_t comma = page.find(',', start);
      const int id = std::stoi(page.substr(start + 1, comma - start - 1));
      if (id < first || id > k) return false;
      distinct.insert(id);
      start = comma + 1;
    }
    return count == 10 && distinct.size() == 10;
  };
  EXPECT_TRUE(picksFrom(11, 1));
  // Article 150 sees the 100 articles 51 to 150, and article 101 is the first whose window no
  // longer reaches article 1.
  EXPECT_TRUE(picksFrom(150, 51));
  EXPECT_TRUE(picksFrom(101, 2));
}

TEST_F(SiteExport, IndexListsTheFirstTwentyWithItsRecord) {
  project.write("inject/footer.php", "FOOT");
  project.write("templates/index.gohtml",
                "N={{.SiteName}}|{{.AuthorName}}\nD={{.Description}}\nC={{.Canonical}}\n"
                "S={{.Schema}}\nA={{range .Articles}}{{.Slug}}/{{.Title}}/{{.Keyword}};{{end}}\n"
                "IH={{.InjectHeader}}\nIF={{.InjectFooter}}\n");
  auto articles = makeArticles(25);
  // Without a title of its own, the second article is listed under its capitalised keyword, "Kw
  // 2".
  articles[1].AITitle = "";
  project.exportSite(articles, "bucket", "site", "Jo \"Q\"");
  const std::string index = project.readPage("index.html");
  std::string listed = "a1/Title 1/Kw 1;a2/Kw 2/Kw 2;";
  // Stops at 20 although the chunk has 25 articles, so any further entry on the index would fail
  // the comparison.
  for (int k = 3; k <= 20; ++k) {
    const std::string n = std::to_string(k);
    listed += "a" + n + "/Title " + n + "/Kw " + n + ";";
  }
  EXPECT_EQ(field(index, "A"), listed);
  EXPECT_EQ(field(index, "N"), "Jo \"Q\" Ideas|Jo \"Q\"");
  EXPECT_EQ(field(index, "D"),
            "Explore our curated list of design inspirations on Jo \"Q\" Ideas.");
  EXPECT_EQ(field(index, "C"), kBase + "/index.html");
  // The site name already ends in "Ideas", and the schema name adds "Blog Ideas" to it, which
  // explains the repeated word.
  EXPECT_EQ(field(index, "S"),
            "{\"@context\":\"https://schema.org\",\"@type\":\"CollectionPage\","
            "\"name\":\"Jo \\\"Q\\\" Ideas Blog Ideas\",\"description\":\"Explore our curated "
            "list of design inspirations on Jo \\\"Q\\\" Ideas.\",\"url\":\"" +
                kBase + "/index.html\"}");
  EXPECT_NE(index.find("IH=" + scripts("bucket") + "\nIF=FOOT\n"), std::string::npos);
}

TEST_F(SiteExport, IndexRenderFailureKeepsAnOldIndex) {
  // Only the index template is removed, so the three pages still render and the output is one
  // warning and the completion line.
  std::filesystem::remove(project.root() / "templates" / "index.gohtml");
  project.write("export/site/index.html", "old index");
  const auto articles = makeArticles(3);
  const auto lines = linesOf(project.exportSite(articles));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(
      lines[0].starts_with("Warning: error rendering index: error rendering template "
                           "index.gohtml: "))
      << lines[0];
  // The old index survives because a failed render never gets as far as opening the file for
  // writing.
  EXPECT_EQ(project.readPage("index.html"), "old index");
}

TEST_F(SiteExport, EmptyChunkPrintsOnlyTheCompletionLine) {
  project.config.Export.GenerateSitemap = true;
  // Sitemaps are switched on, yet a run without articles creates neither sitemap nor index, so an
  // empty chunk leaves no hollow files behind.
  EXPECT_EQ(project.exportSite({}), kDone);
  EXPECT_FALSE(project.siteHas("sitemap.xml"));
  EXPECT_FALSE(project.siteHas("index.html"));
  EXPECT_TRUE(project.siteHas("robots.txt"));
}

TEST_F(SiteExport, PagesBuiltOneAfterAnotherComeOutAsPagesBuiltAlone) {
  // Each thread of a run builds its pages with one room that keeps what
  // the pages before grew (texts, body, stacks, buffers). Pages of very
  // different sizes in turn, in both runs, must each be exactly the page
  // a run of that article alone builds with fresh rooms.
  project.write("templates/article.gohtml",
                "T={{.Title}}\nD={{.Description}}\nC={{.Canonical}}\nS={{.Schema}}\n"
                "B={{index .AIBlocks 0}}\nI={{range .Images}}{{.ImageURL}};{{end}}\n"
                "P={{printf \"%s|%d\" .Title (len .Images)}}\n");
  project.write("inject/adsinarticle.php", "<ad/>");
  auto articleOfSize = [](int id) {
    SnippetArticle article = makeArticle(id);
    // The factor 37 makes neighbouring titles differ in length: 37 letters for id 1, 74 for id 2.
    // No id from 1 to 120 gives zero letters, which the check for "T=t" below depends on.
    article.AITitle = std::string(static_cast<size_t>(id * 37 % 300), 't') + std::to_string(id);
    // Two keywords: the headings are not random.
    article.Snippet.RelatedKW = {"k0", std::string(static_cast<size_t>(id % 40), 'k') + "w"};
    article.Snippet.Description.clear();
    // Gives zero to six paragraphs, so short pages follow long ones and text left over from an
    // earlier page would show.
    for (int p = 0; p < id % 7; ++p) {
      article.Snippet.Description.push_back(std::string(static_cast<size_t>(id * 53 % 5000), 'd'));
    }
    // Now and then a page far larger than the rooms keep.
    if (id % 25 == 7) article.Snippet.Description.push_back(std::string(100000, 'L'));
    article.Images.clear();
    for (int i = 0; i < id % 5; ++i) {
      article.Images.push_back({"https://img.example/" + std::to_string(id * 10 + i), "t"});
    }
    return article;
  };
  constexpr int kArticles = 120;
  std::vector<SnippetArticle> articles;
  for (int id = 1; id <= kArticles; ++id) articles.push_back(articleOfSize(id));
  // One worker builds all the pages in turn in the same room; with two, each room sees a different
  // mix of pages.
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    project.config.WorkerCount = workers;
    // The site name picks the output folder but does not appear in the canonical URL, so pages
    // from "together" and "alone" can be compared byte for byte.
    project.exportSite(articles, "bucket", "together");
    project.config.WorkerCount = 1;
    for (const SnippetArticle& article : articles) {
      // A run of one article puts it at the first position, where its related list would differ.
      // That is why the template above prints no related articles.
      project.exportSite(std::span<const SnippetArticle>(&article, 1), "bucket", "alone");
      const std::string page = article.Slug + ".html";
      const std::string alone = project.read("export/alone/" + page);
      // Makes sure the reference page really was rendered; otherwise two equally broken pages
      // would compare as equal.
      ASSERT_TRUE(alone.starts_with("T=t")) << page;
      EXPECT_EQ(project.read("export/together/" + page), alone) << page;
    }
  }
}

}  // namespace
