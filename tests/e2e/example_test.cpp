// The example project, exported in a temporary copy once per shipped page
// template, and checked with outside tools: every page with the Nu HTML
// Checker, every structured-data block with a JSON parser, every sitemap
// with xmllint. Java, the checker (tools/vnu) and xmllint are installed by
// scripts/install-deps.sh; when one is missing the tests fail and say so.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/project.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDir;
using testing_support::writeFile;

const fs::path kSource = SNIPSITE_SOURCE_DIR;
const std::string kEndpoint = "https://storage.googleapis.com";

// The sites of example/CREATE.csv and the number of articles each must get:
// every seed database holds exactly this many rows that the stream keeps,
// besides rows it must pass over.
struct Site {
  std::string folder, bucket, name;
  size_t articles;
  bool datesNormalised;  // created_at declared DATETIME
};
const std::vector<Site> kSites = {
    {"living-room", "cozy-living-ideas", "Emma Hart", 100, true},
    {"kitchen", "kitchen-studio-ideas", "Lucas Moreno", 100, true},
    {"garden", "green-patio-ideas", "Aiko Tanaka", 100, false},
    {"bedroom", "restful-bedroom-ideas", "Grace O'Neill", 45, true},
};

// One export per page template: the styles with a file of their own, chosen
// with -template or by config.json, and a style without one, whose pages
// come from article.gohtml.
struct Style {
  std::string name;
  std::vector<std::string> args;
  std::string configTemplate;  // replaces "modern" in config.json when set
};
const std::vector<Style> kStyles = {
    {"modern", {}, ""},
    {"monochrome", {"-template", "monochrome"}, ""},
    {"cyberpunk", {"-template", "cyberpunk"}, ""},
    {"gallery", {"-template", "gallery"}, ""},
    {"bento", {}, "bento"},
};

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Runs a shell command, its output going to `outputFile`; returns the exit
// status (127 when the command was not found).
int shell(const std::string& command, const fs::path& outputFile) {
  int status = std::system((command + " >" + shellQuote(outputFile) + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string htmlUnescape(const std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> entities = {
      {"&amp;", "&"},  {"&lt;", "<"},    {"&gt;", ">"},
      {"&#34;", "\""}, {"&quot;", "\""}, {"&#39;", "'"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : entities) {
        if (text.compare(i, entity.size(), entity) == 0) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Every text between `open` and `close`, in order.
std::vector<std::string> between(const std::string& page, const std::string& open,
                                 const std::string& close) {
  std::vector<std::string> found;
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    at += open.size();
    size_t end = page.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(page.substr(at, end - at));
    at = end + close.size();
  }
  return found;
}

// The value of every attribute `name` (written name="...") in the page.
std::vector<std::string> attributes(const std::string& page, const std::string& name) {
  std::vector<std::string> values;
  for (const auto& value : between(page, " " + name + "=\"", "\""))
    values.push_back(htmlUnescape(value));
  return values;
}

std::string displayDate(const std::string& isoDate) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = std::stoi(isoDate.substr(5, 2));
  return std::string(months[month - 1]) + " " + isoDate.substr(8, 2) + ", " + isoDate.substr(0, 4);
}

std::string member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject() || !object.HasMember(name) || !object[name].IsString()) return "<missing>";
  return object[name].GetString();
}

class ExampleProject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new TempDir();
    setupError_ = exportAll();
  }
  static void TearDownTestSuite() {
    delete work_;
    work_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(setupError_.empty()) << setupError_; }

  static fs::path exportOf(const Style& style) { return work_->path() / ("export-" + style.name); }
  static fs::path siteOf(const Style& style, const Site& site) {
    return exportOf(style) / site.folder;
  }
  static const std::string& outputOf(const Style& style) { return outputs_[style.name]; }

  // The article pages of a site: every page but index.html.
  static std::vector<fs::path> articlePages(const fs::path& site) {
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(site)) {
      if (entry.path().extension() == ".html" && entry.path().filename() != "index.html") {
        pages.push_back(entry.path());
      }
    }
    std::sort(pages.begin(), pages.end());
    return pages;
  }

  static fs::path work() { return work_->path(); }

 private:
  // Copies the example project, builds its databases with the demo's own
  // script and exports it once per style into export-<style>.
  static std::string exportAll() {
    fs::path project = work_->path() / "project";
    fs::create_directories(project);
    for (const char* item : {"config.json", "CREATE.csv", "templates", "inject"}) {
      fs::copy(kSource / "example" / item, project / item, fs::copy_options::recursive);
    }
    fs::path log = work_->path() / "example-data.log";
    if (shell(shellQuote((kSource / "scripts/example-data.sh").string()) + " " +
                  shellQuote((project / "data").string()),
              log) != 0) {
      return "scripts/example-data.sh failed:\n" + readFile(log);
    }
    const std::string config = readFile(project / "config.json");
    const std::string modern = "\"template\": \"modern\"";
    if (config.find(modern) == std::string::npos) return "example/config.json names no template";

    for (const auto& style : kStyles) {
      std::string text = config;
      if (!style.configTemplate.empty()) {
        text.replace(text.find(modern), modern.size(),
                     "\"template\": \"" + style.configTemplate + "\"");
      }
      writeFile(project / "config.json", text);
      auto result = runProgram(SNIPSITE_BINARY, style.args, project);
      if (result.status != 0 || !result.err.empty()) {
        return "export with style " + style.name + " ended with status " +
               std::to_string(result.status) + ":\n" + result.err + result.out;
      }
      outputs_[style.name] = result.out;
      fs::rename(project / "export", exportOf(style));
    }
    return "";
  }

  static inline TempDir* work_ = nullptr;
  static inline std::string setupError_;
  static inline std::map<std::string, std::string> outputs_;
};

TEST_F(ExampleProject, EverySiteGetsItsArticlesAndFiles) {
  for (const auto& style : kStyles) {
    SCOPED_TRACE("style " + style.name);
    const std::string& out = outputOf(style);
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_NE(out.find("\nTotal articles streamed: 345\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    for (const auto& site : kSites) {
      SCOPED_TRACE("site " + site.folder);
      EXPECT_NE(out.find("\n[" + site.folder + "] Bucket: " + site.bucket + " | Name: " +
                         site.name + " | Articles: " + std::to_string(site.articles) + "\n"),
                std::string::npos)
          << out;
      fs::path dir = siteOf(style, site);
      for (const char* file :
           {"index.html", "sitemap.xml", "robots.txt", "ars.js", "head1.js", "head2.js"}) {
        EXPECT_TRUE(fs::is_regular_file(dir / file)) << file;
      }
      EXPECT_EQ(articlePages(dir).size(), site.articles);
    }
    // Sites of 100 articles take the two workers of config.json; the last,
    // shorter one runs sequentially.
    EXPECT_NE(out.find("  Parallel mode: 2 workers for 100 articles\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Parallel mode: 2 workers for 45 articles"), std::string::npos) << out;
  }
}

TEST_F(ExampleProject, EveryPagePassesTheHtmlChecker) {
  fs::path jar = kSource / "tools/vnu/node_modules/vnu-jar/build/dist/vnu.jar";
  ASSERT_TRUE(fs::is_regular_file(jar)) << "The HTML checker is missing (" << jar
                                        << "): run scripts/install-deps.sh, which installs it "
                                        << "with npm ci in tools/vnu.";
  fs::path versionLog = work() / "java-version.log";
  ASSERT_EQ(shell("java -version", versionLog), 0)
      << "Java is needed to run the HTML checker: run scripts/install-deps.sh.\n"
      << readFile(versionLog);

  // Every page of the default style's export; of the other styles, every
  // index page and every page of the last site, whose articles include
  // every kind the seed holds (no pictures, no own title, no headings).
  std::string command = "java -jar " + shellQuote(jar.string()) + " --errors-only";
  size_t pages = 0;
  for (const auto& style : kStyles) {
    for (const auto& site : kSites) {
      std::vector<fs::path> checked = {siteOf(style, site) / "index.html"};
      if (&style == &kStyles.front() || &site == &kSites.back()) {
        auto articles = articlePages(siteOf(style, site));
        checked.insert(checked.end(), articles.begin(), articles.end());
      }
      for (const auto& page : checked) {
        command += ' ';
        command += shellQuote(page.string());
      }
      pages += checked.size();
    }
  }
  ASSERT_GT(pages, kSites.size() * kStyles.size());
  fs::path report = work() / "vnu.log";
  int status = shell(command, report);
  std::string errors = readFile(report);
  EXPECT_EQ(status, 0) << errors.substr(0, 20000);
  EXPECT_EQ(errors, "") << errors.substr(0, 20000);
}

TEST_F(ExampleProject, StructuredDataParsesAndDescribesEachPage) {
  const std::regex normalised(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)");
  const std::regex asStored(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d|T\d\d:\d\d:\d\dZ)?)");
  for (const auto& style : kStyles) {
    for (const auto& site : kSites) {
      SCOPED_TRACE("style " + style.name + ", site " + site.folder);
      const std::string base = kEndpoint + "/" + site.bucket;
      size_t withPictures = 0;
      for (const auto& path : articlePages(siteOf(style, site))) {
        SCOPED_TRACE(path.filename().string());
        std::string page = readFile(path);
        auto blocks = between(page, "<script type=\"application/ld+json\">", "</script>");
        ASSERT_EQ(blocks.size(), 1u);
        rapidjson::Document data;
        data.Parse(blocks[0].c_str());
        ASSERT_FALSE(data.HasParseError()) << blocks[0];
        ASSERT_TRUE(data.IsObject()) << blocks[0];
        EXPECT_EQ(member(data, "@context").rfind("https://schema.org", 0), 0u);
        EXPECT_EQ(member(data, "@type"), "Article");

        // The headline is the page title, unescaped on both sides.
        auto headings = between(page, "<h1>", "</h1>");
        ASSERT_EQ(headings.size(), 1u);
        EXPECT_EQ(member(data, "headline"), htmlUnescape(headings[0]));

        // The image is the article's first picture, or empty without one.
        auto sources = attributes(page, "src");
        std::erase_if(sources, [](const std::string& s) { return s.rfind("data:", 0) != 0; });
        if (sources.empty()) {
          EXPECT_EQ(member(data, "image"), "");
        } else {
          EXPECT_EQ(member(data, "image"), sources[0]);
          ++withPictures;
        }

        // The publication date as streamed: normalised for DATETIME columns,
        // as stored otherwise; the page shows it as its display date.
        std::string published = member(data, "datePublished");
        EXPECT_TRUE(std::regex_match(published, site.datesNormalised ? normalised : asStored))
            << published;
        if (published.size() >= 10) {
          EXPECT_NE(page.find(displayDate(published)), std::string::npos) << published;
        }

        ASSERT_TRUE(data.HasMember("author") && data["author"].IsObject());
        EXPECT_EQ(member(data["author"], "@type"), "Person");
        EXPECT_EQ(member(data["author"], "name"), site.name);
        EXPECT_NE(page.find("<link rel=\"canonical\" href=\"" + base + "/" +
                            path.filename().string() + "\">"),
                  std::string::npos);
      }
      // The seed leaves a few articles without pictures, not most.
      EXPECT_GT(withPictures, site.articles * 9 / 10);
      EXPECT_LT(withPictures, site.articles);

      std::string index = readFile(siteOf(style, site) / "index.html");
      auto blocks = between(index, "<script type=\"application/ld+json\">", "</script>");
      ASSERT_EQ(blocks.size(), 1u);
      rapidjson::Document data;
      data.Parse(blocks[0].c_str());
      ASSERT_FALSE(data.HasParseError()) << blocks[0];
      EXPECT_EQ(member(data, "@type"), "CollectionPage");
      EXPECT_EQ(member(data, "name"), site.name + " Ideas Blog Ideas");
      EXPECT_EQ(member(data, "description"),
                "Explore our curated list of design inspirations on " + site.name + " Ideas.");
      EXPECT_EQ(member(data, "url"), base + "/index.html");
    }
  }
}

TEST_F(ExampleProject, SitemapsAreWellFormedAndListEveryPage) {
  for (const auto& style : kStyles) {
    for (const auto& site : kSites) {
      SCOPED_TRACE("style " + style.name + ", site " + site.folder);
      fs::path dir = siteOf(style, site);
      fs::path sitemap = dir / "sitemap.xml";
      fs::path log = work() / "xmllint.log";
      ASSERT_EQ(shell("xmllint --noout " + shellQuote(sitemap.string()), log), 0)
          << "xmllint (scripts/install-deps.sh installs it) rejected the sitemap:\n"
          << readFile(log);
      ASSERT_EQ(shell("xmllint --xpath \"//*[local-name()='loc']/text()\" " +
                          shellQuote(sitemap.string()),
                      log),
                0)
          << readFile(log);

      const std::string prefix = kEndpoint + "/" + site.bucket + "/";
      std::multiset<std::string> listed;
      std::string locs = readFile(log);
      for (size_t start = 0, end; start < locs.size(); start = end + 1) {
        end = locs.find('\n', start);
        if (end == std::string::npos) end = locs.size();
        std::string url = htmlUnescape(locs.substr(start, end - start));
        if (url.empty()) continue;
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        std::string file = url.substr(prefix.size());
        EXPECT_TRUE(fs::is_regular_file(dir / file)) << url;
        listed.insert(file);
      }
      std::multiset<std::string> pages;
      for (const auto& page : articlePages(dir)) pages.insert(page.filename().string());
      EXPECT_EQ(listed, pages);
    }
  }
}

TEST_F(ExampleProject, PagesLinkOnlyToTheirSiteAndLoadNothingFromElsewhere) {
  for (const auto& style : kStyles) {
    for (const auto& site : kSites) {
      SCOPED_TRACE("style " + style.name + ", site " + site.folder);
      fs::path dir = siteOf(style, site);
      const std::string base = kEndpoint + "/" + site.bucket;
      auto pages = articlePages(dir);
      pages.push_back(dir / "index.html");
      size_t relatedLinks = 0;
      for (const auto& path : pages) {
        SCOPED_TRACE(path.filename().string());
        std::string page = readFile(path);
        EXPECT_EQ(page.find("rel=\"stylesheet\""), std::string::npos);
        EXPECT_EQ(page.find("@import"), std::string::npos);
        for (const auto& href : attributes(page, "href")) {
          if (href.rfind(base + "/", 0) == 0) continue;  // canonical link
          ASSERT_EQ(href.find(':'), std::string::npos) << "link leaves the site: " << href;
          EXPECT_TRUE(fs::is_regular_file(dir / href)) << "broken link: " << href;
          if (href != "index.html" && href != "sitemap.xml") ++relatedLinks;
        }
        // Scripts come only from the site's bucket: the three head scripts.
        std::vector<std::string> scripts;
        for (const auto& tag : between(page, "<script", ">")) {
          auto src = attributes(tag, "src");
          if (!src.empty()) scripts.push_back(src[0]);
        }
        EXPECT_EQ(scripts, (std::vector<std::string>{base + "/ars.js", base + "/head1.js",
                                                     base + "/head2.js"}));
      }
      EXPECT_GE(relatedLinks, pages.size());
    }
  }
}

}  // namespace
