// The example project, exported in a temporary copy once per shipped page
// template, and checked with outside tools: pages with the Nu HTML Checker
// (no error, no warning), every structured-data block with a JSON parser,
// every sitemap and page icon with xmllint. Java, the checker (tools/vnu)
// and xmllint are installed by scripts/install-deps.sh; when one is missing
// the tests fail and say so. The templates' stylesheets are checked for the
// contrast of their text colours.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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

// Text with every %XX replaced by the byte it stands for.
std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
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

TEST_F(ExampleProject, EveryPagePassesTheHtmlCheckerWithoutErrorsOrWarnings) {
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
  // One run of the checker over all pages of all styles takes three times
  // as long and has found nothing this sample misses.
  fs::path javaLog = work() / "vnu-java.log";
  std::string command = "java -jar " + shellQuote(jar.string()) + " --format json --stdout";
  std::map<std::string, size_t> pages;  // by style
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
      pages[style.name] += checked.size();
    }
  }
  fs::path report = work() / "vnu.json";
  int status = shell("(" + command + " 2>" + shellQuote(javaLog.string()) + ")", report);
  std::string text = readFile(report);
  rapidjson::Document result;
  result.Parse(text.c_str());
  ASSERT_FALSE(result.HasParseError()) << "status " << status << ":\n"
                                       << text.substr(0, 4000) << readFile(javaLog);
  ASSERT_TRUE(result.IsObject() && result.HasMember("messages") && result["messages"].IsArray())
      << text.substr(0, 4000);

  // Errors (of the pages or of the checker's own run) and warnings, by style.
  std::map<std::string, std::vector<std::string>> errors, warnings, others;
  for (const auto& message : result["messages"].GetArray()) {
    std::string url = member(message, "url"), type = member(message, "type");
    std::string style = "<no style>";
    for (const auto& candidate : kStyles) {
      if (url.find("/" + exportOf(candidate).filename().string() + "/") != std::string::npos) {
        style = candidate.name;
      }
    }
    std::string line = url;
    if (message.HasMember("lastLine") && message["lastLine"].IsInt()) {
      line += ":" + std::to_string(message["lastLine"].GetInt());
    }
    line += ": " + type;
    if (message.HasMember("subType")) line += " " + member(message, "subType");
    line += ": " + member(message, "message");
    if (type == "error" || type == "non-document-error") {
      errors[style].push_back(line);
    } else if (type == "info" && member(message, "subType") == "warning") {
      warnings[style].push_back(line);
    } else {
      others[style].push_back(line);
    }
  }
  auto show = [](const std::vector<std::string>& lines) {
    std::string shown;
    for (size_t i = 0; i < lines.size() && i < 20; ++i) shown += "\n  " + lines[i];
    return shown;
  };
  for (const auto& style : kStyles) {
    SCOPED_TRACE("style " + style.name);
    EXPECT_GT(pages[style.name], kSites.size());
    EXPECT_EQ(errors[style.name].size(), 0u) << show(errors[style.name]);
    EXPECT_EQ(warnings[style.name].size(), 0u) << show(warnings[style.name]);
  }
  EXPECT_EQ(errors["<no style>"].size(), 0u) << show(errors["<no style>"]);
  EXPECT_EQ(status, 0) << text.substr(0, 4000) << readFile(javaLog);
  // Nor any plain information message: the checker has none for these
  // pages, so a new one says something about them.
  for (const auto& [style, lines] : others) ADD_FAILURE() << style << ":" << show(lines);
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
  const std::string inlineSvg = "data:image/svg+xml,";
  for (const auto& style : kStyles) {
    std::set<std::string> icons;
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
        // The page's icon is inline, so a browser asks the host for no
        // /favicon.ico (which the bucket does not have).
        auto iconLinks = between(page, "<link rel=\"icon\"", ">");
        ASSERT_EQ(iconLinks.size(), 1u);
        auto icon = attributes(iconLinks[0], "href");
        ASSERT_EQ(icon.size(), 1u);
        EXPECT_EQ(icon[0].rfind(inlineSvg, 0), 0u) << icon[0];
        icons.insert(icon[0]);
        size_t inlineLinks = 0;
        for (const auto& href : attributes(page, "href")) {
          if (href.rfind(base + "/", 0) == 0) continue;                       // canonical link
          if (href.rfind(inlineSvg, 0) == 0 && ++inlineLinks == 1) continue;  // the icon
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
    // Each icon is a well-formed picture.
    SCOPED_TRACE("style " + style.name);
    for (const auto& icon : icons) {
      fs::path file = work() / ("icon-" + style.name + ".svg");
      writeFile(file, percentDecode(icon.substr(inlineSvg.size())));
      fs::path log = work() / "icon.log";
      ASSERT_EQ(shell("xmllint --xpath 'name(/*)' " + shellQuote(file.string()), log), 0)
          << readFile(file) << "\n"
          << readFile(log);
      EXPECT_EQ(readFile(log), "svg\n") << readFile(file);
    }
  }
}

// The stylesheets of the page templates: every text colour they set, read
// on every background the templates put under it, reaches a contrast ratio
// (of relative luminances, as accessibility checkers compute it) of 4.5:1.

struct Colour {
  double r, g, b, a;  // channels 0-255, alpha 0-1
};

std::string trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(start, end - start + 1));
}

// `text` cut at every `separator` outside parentheses and quotes.
std::vector<std::string> splitOutside(std::string_view text, char separator) {
  std::vector<std::string> parts;
  int depth = 0;
  char quote = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : separator;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == separator && depth == 0) {
      if (std::string part = trimmed(text.substr(start, i - start)); !part.empty()) {
        parts.push_back(part);
      }
      start = i + 1;
    }
  }
  return parts;
}

struct Declaration {
  std::string value;
  bool important;
};
// selector -> property -> every value given, in source order.
using Rules = std::map<std::string, std::map<std::string, std::vector<Declaration>>>;

// Reads the rules of a stylesheet without comments; the rules inside an
// at-rule's block (@media) count as if they stood outside it.
void readRules(std::string_view css, Rules& rules) {
  size_t at = 0;
  while (true) {
    size_t open = css.find('{', at);
    if (open == std::string_view::npos) return;
    std::string prelude = trimmed(css.substr(at, open - at));
    if (prelude.starts_with('@')) {
      size_t depth = 1, end = open + 1;
      for (; end < css.size() && depth > 0; ++end) {
        if (css[end] == '{') ++depth;
        if (css[end] == '}') --depth;
      }
      readRules(css.substr(open + 1, end - open - 2), rules);
      at = end;
      continue;
    }
    size_t close = css.find('}', open);
    if (close == std::string_view::npos) return;
    for (const auto& selector : splitOutside(prelude, ',')) {
      for (const auto& declaration : splitOutside(css.substr(open + 1, close - open - 1), ';')) {
        size_t colon = declaration.find(':');
        if (colon == std::string::npos) continue;
        std::string value = trimmed(std::string_view(declaration).substr(colon + 1));
        bool important = value.ends_with("!important");
        if (important) value = trimmed(std::string_view(value).substr(0, value.size() - 10));
        rules[selector][trimmed(std::string_view(declaration).substr(0, colon))].push_back(
            {value, important});
      }
    }
    at = close + 1;
  }
}

// The rules of the <style> element of example/templates/<name>.gohtml,
// with every var(--name) replaced by the value :root gives it.
Rules stylesheetOf(const std::string& name, std::string& error) {
  std::string page = readFile(kSource / "example/templates" / (name + ".gohtml"));
  auto styles = between(page, "<style>", "</style>");
  if (styles.size() != 1) {
    error = name + ".gohtml has " + std::to_string(styles.size()) + " <style> elements, not one";
    return {};
  }
  std::string css = styles[0];
  for (size_t open; (open = css.find("/*")) != std::string::npos;) {
    css.erase(open, css.find("*/", open) + 2 - open);
  }
  Rules rules;
  readRules(css, rules);
  const auto custom = rules.contains(":root") ? rules.at(":root") : Rules::mapped_type{};
  for (auto& [selector, properties] : rules) {
    for (auto& [property, values] : properties) {
      for (auto& declaration : values) {
        for (size_t use; (use = declaration.value.find("var(")) != std::string::npos;) {
          size_t end = declaration.value.find(')', use);
          std::string property =
              trimmed(std::string_view(declaration.value).substr(use + 4, end - use - 4));
          auto found = custom.find(property);
          if (found == custom.end()) {
            error =
                name + ".gohtml: " + selector + " uses " + property + ", which :root does not set";
            return {};
          }
          declaration.value.replace(use, end + 1 - use, found->second.back().value);
        }
      }
    }
  }
  return rules;
}

// The colour that starts `text` (in hexadecimal, "rgb(...)", "rgba(...)",
// "transparent", "white" or "black") and its length, if one does.
std::optional<std::pair<Colour, size_t>> colourAt(std::string_view text) {
  auto hex = [](std::string_view digits) { return std::stoi(std::string(digits), nullptr, 16); };
  if (text.starts_with('#')) {
    size_t length = 1;
    while (length < text.size() && std::isxdigit(static_cast<unsigned char>(text[length]))) {
      ++length;
    }
    std::string_view digits = text.substr(1, length - 1);
    // One digit per channel (#rgb, #rgba) or two (#rrggbb, #rrggbbaa).
    size_t width = digits.size() == 3 || digits.size() == 4 ? 1 : 2;
    if (digits.size() != 3 * width && digits.size() != 4 * width) return std::nullopt;
    double channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * width < digits.size(); ++i) {
      channels[i] = hex(digits.substr(i * width, width)) * (width == 1 ? 17.0 : 1.0);
    }
    return std::pair{Colour{channels[0], channels[1], channels[2], channels[3] / 255}, length};
  }
  if (text.starts_with("rgb(") || text.starts_with("rgba(")) {
    size_t open = text.find('('), close = text.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string inside(text.substr(open + 1, close - open - 1));
    std::replace(inside.begin(), inside.end(), ',', ' ');
    std::replace(inside.begin(), inside.end(), '/', ' ');
    std::vector<double> numbers;
    for (size_t at = 0; at < inside.size();) {
      size_t used = 0;
      if (inside[at] == ' ') {
        ++at;
        continue;
      }
      numbers.push_back(std::stod(inside.substr(at), &used));
      at += used;
      if (at < inside.size() && inside[at] == '%') return std::nullopt;
    }
    if (numbers.size() != 3 && numbers.size() != 4) return std::nullopt;
    return std::pair{
        Colour{numbers[0], numbers[1], numbers[2], numbers.size() == 4 ? numbers[3] : 1},
        close + 1};
  }
  for (const auto& [word, colour] :
       {std::pair{"transparent", Colour{0, 0, 0, 0}}, std::pair{"white", Colour{255, 255, 255, 1}},
        std::pair{"black", Colour{0, 0, 0, 1}}}) {
    std::string_view name = word;
    if (text.starts_with(name) && (text.size() == name.size() ||
                                   !std::isalnum(static_cast<unsigned char>(text[name.size()])))) {
      return std::pair{colour, name.size()};
    }
  }
  return std::nullopt;
}

// Every colour in a background value: a plain colour or the stops of its
// gradients.
std::vector<Colour> coloursIn(std::string_view value) {
  std::vector<Colour> colours;
  for (size_t at = 0; at < value.size();) {
    bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(value[at - 1]));
    if (auto found = wordStart ? colourAt(value.substr(at)) : std::nullopt) {
      colours.push_back(found->first);
      at += found->second;
    } else {
      ++at;
    }
  }
  return colours;
}

Colour over(Colour top, Colour below) {
  return {top.r * top.a + below.r * (1 - top.a), top.g * top.a + below.g * (1 - top.a),
          top.b * top.a + below.b * (1 - top.a), 1};
}

double luminance(Colour c) {
  auto linear = [](double channel) {
    channel /= 255;
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Colour x, Colour y) {
  double lighter = std::max(luminance(x), luminance(y)),
         darker = std::min(luminance(x), luminance(y));
  return (lighter + 0.05) / (darker + 0.05);
}

std::string shown(Colour c) {
  char text[64];
  std::snprintf(text, sizeof text, "rgb(%.0f %.0f %.0f)", c.r, c.g, c.b);
  return text;
}

// The colours `layers[i]` and the layers beneath it may show under a text:
// each opaque colour of its background, and each see-through one laid on
// the opaque colours of the same background or, without any, on what the
// layers beneath show.
std::vector<Colour> groundsOf(const Rules& rules, const std::vector<std::string>& layers, size_t i,
                              std::string& error) {
  if (i == layers.size()) {
    error = "nothing opaque beneath " + layers.back();
    return {};
  }
  auto rule = rules.find(layers[i]);
  std::vector<Colour> colours;
  if (rule != rules.end()) {
    for (const char* property : {"background", "background-color"}) {
      auto values = rule->second.find(property);
      if (values == rule->second.end()) continue;
      for (const auto& declaration : values->second) {
        if (declaration.value.find("url(") != std::string::npos) {
          error = layers[i] + " has a picture for background";
          return {};
        }
        auto found = coloursIn(declaration.value);
        colours.insert(colours.end(), found.begin(), found.end());
      }
    }
  }
  if (colours.empty()) {
    error = layers[i] + " paints no background colour";
    return {};
  }
  std::vector<Colour> opaque, seeThrough;
  for (const auto& colour : colours) (colour.a >= 1 ? opaque : seeThrough).push_back(colour);
  std::vector<Colour> grounds = opaque;
  if (!seeThrough.empty()) {
    std::vector<Colour> beneath = opaque.empty() ? groundsOf(rules, layers, i + 1, error) : opaque;
    for (const auto& top : seeThrough) {
      for (const auto& below : beneath) grounds.push_back(over(top, below));
    }
  }
  auto key = [](const Colour& c) { return std::tuple{c.r, c.g, c.b}; };
  std::ranges::sort(grounds, {}, key);
  auto repeated = std::ranges::unique(grounds, {}, key);
  grounds.erase(repeated.begin(), repeated.end());
  return grounds;
}

// A text and what it lies on, in one template's stylesheet. `text` names
// the element's selector and those of the ancestors it inherits from,
// innermost first: the first that sets a colour gives it, and the opacity
// of each is applied. `ground` names, innermost first, the elements whose
// backgrounds lie under the text, down to one that is opaque.
struct TextOnGround {
  std::string stylesheet;
  std::vector<std::string> text, ground;
};
const std::vector<TextOnGround> kTextOnGround = {
    // The front page of every style.
    {"index", {"body"}, {"body"}},
    {"index", {"a"}, {"footer"}},
    {"index", {".hero"}, {".hero"}},
    {"index", {".hero .label", ".hero"}, {".hero"}},
    {"index", {".hero p", ".hero"}, {".hero"}},
    {"index", {".featured a"}, {".featured a"}},
    {"index", {".featured a"}, {".featured li:nth-child(2) a"}},
    {"index", {".featured a"}, {".featured li:nth-child(3) a"}},
    {"index", {".featured small", ".featured a"}, {".featured a"}},
    {"index", {".featured small", ".featured a"}, {".featured li:nth-child(2) a"}},
    {"index", {".featured small", ".featured a"}, {".featured li:nth-child(3) a"}},
    {"index", {".latest .num"}, {".latest"}},
    {"index", {".latest a"}, {".latest"}},
    {"index", {".latest a:hover"}, {".latest"}},
    {"index", {".latest small"}, {".latest"}},
    {"index", {".empty"}, {"body"}},
    {"index", {"footer"}, {"footer"}},
    // "modern"
    {"modern", {"body"}, {"body"}},
    {"modern", {"body"}, {"article"}},
    {"modern", {"a"}, {".site-footer"}},
    {"modern", {".brand"}, {".site-header"}},
    {"modern", {".brand span"}, {".site-header"}},
    {"modern", {".site-header nav a"}, {".site-header"}},
    {"modern", {".kicker"}, {"article"}},
    {"modern", {".byline"}, {"article"}},
    {"modern", {".byline strong"}, {"article"}},
    {"modern", {".image-section figcaption"}, {"article"}},
    {"modern", {".ad-label"}, {".ad-slot"}},
    {"modern", {".cards a"}, {".cards a"}},
    {"modern", {".cards .tag"}, {".cards a"}},
    {"modern", {".site-footer"}, {".site-footer"}},
    // "monochrome"
    {"monochrome", {"body"}, {"body"}},
    {"monochrome", {"a"}, {"body"}},
    {"monochrome", {".eyebrow"}, {"body"}},
    {"monochrome", {".text-gray-400"}, {".bg-white"}},
    {"monochrome", {".ad-label"}, {"body"}},
    {"monochrome", {"footer"}, {"body"}},
    // "cyberpunk"
    {"cyberpunk", {"body"}, {"body"}},
    {"cyberpunk", {"a"}, {"body"}},
    {"cyberpunk", {".topbar a"}, {"body"}},
    {"cyberpunk", {".topbar .status"}, {"body"}},
    {"cyberpunk", {".opacity-90", "body"}, {"article", "body"}},
    {"cyberpunk", {"h1"}, {"article", "body"}},
    {"cyberpunk", {".tagline"}, {"article", "body"}},
    {"cyberpunk", {".meta"}, {"article", "body"}},
    {"cyberpunk", {".meta b"}, {"article", "body"}},
    {"cyberpunk", {".content h2"}, {"article", "body"}},
    {"cyberpunk", {".content h2::before"}, {"article", "body"}},
    {"cyberpunk", {".text-cyan-400\\/60"}, {"article", "body"}},
    {"cyberpunk", {".ad-label"}, {"article", "body"}},
    {"cyberpunk", {".related h2"}, {"body"}},
    {"cyberpunk", {".featured"}, {".featured", "body"}},
    {"cyberpunk", {".featured small"}, {".featured", "body"}},
    {"cyberpunk", {".grid a"}, {".grid a", "body"}},
    {"cyberpunk", {".grid small"}, {".grid a", "body"}},
    {"cyberpunk", {"footer"}, {"body"}},
    // "gallery"
    {"gallery", {"body"}, {"body"}},
    {"gallery", {"a"}, {"body"}},
    {"gallery", {".top a"}, {"body"}},
    {"gallery", {".top .count"}, {"body"}},
    {"gallery", {".hero-text p"}, {"body"}},
    {"gallery", {".image-section figcaption"}, {"body"}},
    {"gallery", {".ad-label"}, {".ad-slot"}},
    {"gallery", {".tiles a"}, {".tiles a"}},
    {"gallery", {".tiles a"}, {".tiles li:nth-child(3n+2) a"}},
    {"gallery", {".tiles a"}, {".tiles li:nth-child(3n) a"}},
    {"gallery", {".tiles small", ".tiles a"}, {".tiles a"}},
    {"gallery", {".tiles small", ".tiles a"}, {".tiles li:nth-child(3n+2) a"}},
    {"gallery", {".tiles small", ".tiles a"}, {".tiles li:nth-child(3n) a"}},
    {"gallery", {"footer"}, {"body"}},
    // Every other style: article.gohtml, with the paragraph and figure
    // markup of all of them.
    {"article", {"body"}, {"body"}},
    {"article", {"a"}, {"body"}},
    {"article", {"header a"}, {"body"}},
    {"article", {".byline"}, {"body"}},
    {"article", {".content figcaption"}, {"body"}},
    {"article", {".text-gray-800"}, {"body"}},
    {"article", {".opacity-90", "body"}, {"body"}},
    {"article", {".ad-label"}, {"body"}},
    {"article", {"footer"}, {"body"}},
};

// Checks one pair; records in `paired` the selector whose colour it reads.
void checkTextOnGround(const TextOnGround& pair, const Rules& rules,
                       std::set<std::string>& paired) {
  std::vector<Colour> inks;
  double opacity = 1;
  for (const auto& selector : pair.text) {
    auto rule = rules.find(selector);
    ASSERT_TRUE(rule != rules.end()) << "no rule for " << selector;
    if (auto values = rule->second.find("opacity"); values != rule->second.end()) {
      for (const auto& declaration : values->second) {
        opacity = std::min(opacity, std::stod(declaration.value));
      }
    }
    auto values = rule->second.find("color");
    if (values == rule->second.end() || !inks.empty()) continue;
    paired.insert(selector);
    for (const auto& declaration : values->second) {
      auto colour = colourAt(declaration.value);
      ASSERT_TRUE(colour && colour->second == declaration.value.size())
          << selector << " has colour " << declaration.value;
      inks.push_back(colour->first);
    }
  }
  ASSERT_FALSE(inks.empty()) << "none of the text's selectors sets a colour";

  std::string error;
  auto grounds = groundsOf(rules, pair.ground, 0, error);
  ASSERT_EQ(error, "");
  for (auto ink : inks) {
    ink.a *= opacity;
    for (const auto& ground : grounds) {
      Colour seen = over(ink, ground);
      EXPECT_GE(contrast(seen, ground), 4.5)
          << shown(seen) << " on " << shown(ground) << ": " << contrast(seen, ground) << ":1";
    }
  }
}

TEST(ExampleStylesheets, EveryTextColourReachesFourAndAHalfToOneOnItsBackground) {
  std::map<std::string, Rules> stylesheets;
  for (const auto& entry : fs::directory_iterator(kSource / "example/templates")) {
    if (entry.path().extension() != ".gohtml") continue;
    std::string name = entry.path().stem().string(), error;
    stylesheets[name] = stylesheetOf(name, error);
    EXPECT_EQ(error, "");
  }
  std::map<std::string, std::set<std::string>> paired;  // selectors whose colour a pair reads
  for (const auto& pair : kTextOnGround) {
    SCOPED_TRACE(pair.stylesheet + ".gohtml: " + pair.text.front() + " on " + pair.ground.front());
    ASSERT_TRUE(stylesheets.contains(pair.stylesheet));
    checkTextOnGround(pair, stylesheets[pair.stylesheet], paired[pair.stylesheet]);
  }
  // No text colour goes unchecked: each rule that sets one is read by a
  // pair, and every template has pairs.
  for (const auto& [name, rules] : stylesheets) {
    EXPECT_TRUE(paired.contains(name)) << name << ".gohtml has no pair";
    for (const auto& [selector, properties] : rules) {
      EXPECT_TRUE(!properties.contains("color") || paired[name].contains(selector))
          << name << ".gohtml sets the colour of " << selector << ", which no pair reads";
    }
  }
}

// Some styles' figures colour their captions inline (the program's own
// markup); the page's stylesheet replaces that colour with one the pairs
// above check, which an inline colour beats unless it is important.
TEST_F(ExampleProject, CaptionsColouredInlineTakeTheStylesheetsColour) {
  size_t coloured = 0;
  for (const auto& style : kStyles) {
    SCOPED_TRACE("style " + style.name);
    std::string name = fs::is_regular_file(kSource / "example/templates" / (style.name + ".gohtml"))
                           ? style.name
                           : "article";
    std::string error;
    Rules rules = stylesheetOf(name, error);
    ASSERT_EQ(error, "");
    bool overridden = false;
    for (const auto& [selector, properties] : rules) {
      auto values = properties.find("color");
      if (selector.ends_with("figcaption") && values != properties.end()) {
        overridden = overridden || std::ranges::all_of(values->second, &Declaration::important);
      }
    }
    for (const auto& site : kSites) {
      for (const auto& path : articlePages(siteOf(style, site))) {
        for (const auto& attributes : between(readFile(path), "<figcaption", ">")) {
          if (attributes.find("color:") == std::string::npos) continue;
          ++coloured;
          ASSERT_TRUE(overridden) << path << " has <figcaption" << attributes << ">, and " << name
                                  << ".gohtml sets no important colour for figcaption";
        }
      }
    }
  }
  EXPECT_GT(coloured, 0u);
}

}  // namespace
