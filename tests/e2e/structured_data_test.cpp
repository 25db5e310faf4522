// Structured data built from scraped text: whatever the titles, keywords,
// picture addresses, dates and author names hold, each page's JSON stays
// inside its script element, parses, and gives back exactly the original
// strings.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/project.h"

namespace {

using testing_support::Post;
using testing_support::Project;

const std::string kEndpoint = "https://store.example";

// Text that ends a script element early, opens markup, is no valid raw JSON
// or ends a line in script.
const std::string kHostile = std::string(
                                 "</script><script>alert(1)</script> <!-- & &amp; \"q\" \\ /"
                                 " \x01\x08\x0b\x0c\x1b\x1f\x7f \t\r\n"
                                 " \xE2\x80\xA8\xE2\x80\xA9 caf\xC3\xA9 ") +
                             std::string(1, '\0') + "end";

// The page is the structured data, a line feed, and the title as the
// template escapes it for HTML; the index page is its structured data.
void prepare(const Project& project, const std::string& bucket, const std::string& csvName) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export",
      "split_size": 10, "storage_endpoint": ")" +
                      kEndpoint + R"(", "memory": {"batch_size": 10}})");
  project.write("templates/article.gohtml", "{{.Schema}}\n{{htmlEscape .Title}}");
  project.write("templates/index.gohtml", "{{.Schema}}");
  project.write("CREATE.csv", "bucket,foldering,name\n" + bucket + ",site," + csvName + "\n");
}

rapidjson::Document parse(const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  EXPECT_FALSE(document.HasParseError()) << json;
  return document;
}

std::string member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject() || !object.HasMember(name) || !object[name].IsString()) {
    ADD_FAILURE() << "no string member " << name;
    return "";
  }
  return std::string(object[name].GetString(), object[name].GetStringLength());
}

// Nothing that could end the element, open markup or break the JSON.
void expectSafeInScript(const std::string& json) {
  for (const char c : json) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c != '<' && c != '>' && c != '&' && byte >= 0x20)
        << "raw byte " << int(byte) << " in " << json;
  }
  EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos) << json;
  EXPECT_EQ(json.find("\xE2\x80\xA9"), std::string::npos) << json;
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(StructuredDataTest, HostileTextStaysInsideTheScriptAndDecodesToItself) {
  Project project;
  // The author's name comes from CREATE.csv (quoted, so that it may hold
  // quotes and commas), the bucket names the base URL.
  // (A line break inside a quoted cell is read as a line feed, so none here.)
  const std::string author =
      "Ann </script><script>a()</script> <!-- & \"Bo\", \\ \x01\x1f\x7f \xE2\x80\xA8\xE2\x80\xA9 "
      "end";
  std::string csvAuthor = "\"";
  for (const char c : author) csvAuthor += c == '"' ? std::string("\"\"") : std::string(1, c);
  csvAuthor += "\"";
  const std::string bucket = "b</script>&x";
  prepare(project, bucket, csvAuthor);

  const std::string snippet = R"({"related_kw": [], "description": ["Body."]})";
  // The image address travels as a JSON escape through the images column.
  const std::string images =
      R"([{"image_url": "https://img.example/a.jpg?x=1&y=</script>\u0001\u2028\"\\", "title": "t"}])";
  const std::string imageURL = "https://img.example/a.jpg?x=1&y=</script>\x01\xE2\x80\xA8\"\\";
  // Keyword words that Ucwords leaves as they are: none starts with a letter.
  const std::string keyword = "</script><script>x()</script> \x02&\x1f <b>";
  const std::string createdAt = "</script>\x03 2024";
  project.addPosts("a.db", {
                               Post{1, "kw", "titled", images, kHostile, snippet, createdAt},
                               Post{2, keyword, "keyworded", images, "", snippet, createdAt},
                           });

  auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");

  struct Page {
    const char* file;
    std::string title;
  };
  for (const Page& page : {Page{"titled", kHostile}, Page{"keyworded", keyword}}) {
    SCOPED_TRACE(page.file);
    const std::string text = project.read("export/site/" + std::string(page.file) + ".html");
    const size_t lineFeed = text.find('\n');
    ASSERT_NE(lineFeed, std::string::npos) << text;
    const std::string schema = text.substr(0, lineFeed);
    expectSafeInScript(schema);
    // The visible title is escaped for HTML as before.
    EXPECT_EQ(text.substr(lineFeed + 1), htmlEscaped(page.title));

    const rapidjson::Document json = parse(schema);
    EXPECT_EQ(member(json, "@context"), "https://schema.org");
    EXPECT_EQ(member(json, "@type"), "Article");
    EXPECT_EQ(member(json, "headline"), page.title);
    EXPECT_EQ(member(json, "image"), imageURL);
    EXPECT_EQ(member(json, "datePublished"), createdAt);
    ASSERT_TRUE(json.HasMember("author"));
    EXPECT_EQ(member(json["author"], "@type"), "Person");
    EXPECT_EQ(member(json["author"], "name"), author);
  }

  const std::string index = project.read("export/site/index.html");
  expectSafeInScript(index);
  const rapidjson::Document json = parse(index);
  EXPECT_EQ(member(json, "@type"), "CollectionPage");
  EXPECT_EQ(member(json, "name"), author + " Ideas Blog Ideas");
  EXPECT_EQ(member(json, "description"),
            "Explore our curated list of design inspirations on " + author + " Ideas.");
  EXPECT_EQ(member(json, "url"), kEndpoint + "/" + bucket + "/index.html");
}

TEST(StructuredDataTest, OrdinaryTextKeepsItsShortEscapes) {
  Project project;
  prepare(project, "bucket", "\"Jo \\ \"\"Smith\"\"\"");
  project.addPosts("a.db", {Post{1, "kw", "plain", "[]x", "Tents \"2024\"\tC:\\dir",
                                 R"({"description": ["Body."]})", "2024-03-05"}});

  auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::string text = project.read("export/site/plain.html");
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":\"Tents "
            "\\\"2024\\\"\\tC:\\\\dir\",\"image\":\"\",\"datePublished\":\"2024-03-05T00:00:00Z\","
            "\"author\":{\"@type\":\"Person\",\"name\":\"Jo \\\\ \\\"Smith\\\"\"}}");
}

}  // namespace
