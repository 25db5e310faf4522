/*
 * Checks the description and schema text of an article page by comparing complete strings, so one
 * changed byte fails. The description comes from the article's first snippet entry, or else from a
 * sentence built around the second argument. It is cut by bytes without splitting a UTF-8
 * character, and the append form must leave what the string already holds. The schema is checked
 * apart, as one JSON text.
 */
#include "exporter/article_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The three dots come on top of the limit, so a result can reach 163 bytes. With 159 letters, a
// 2-byte character would end at byte 161, so it is dropped whole and the cut falls at 159.
TEST(CutDescription, KeepsWholeCharactersUpToByte160) {
  const std::string a159(159, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // In the last case no byte starts a character, so backing up to find one must not eat the whole
  // text.
  const Case cases[] = {
      {"exactly 160 stays whole", std::string(160, 'a'), std::string(160, 'a')},
      {"161 is cut to 160", std::string(161, 'a'), std::string(160, 'a') + "..."},
      {"2-byte character straddling byte 160", a159 + "\xC3\xA9" + "z", a159 + "..."},
      {"2-byte character ending at byte 160", std::string(158, 'a') + "\xC3\xA9" + "zz",
       std::string(158, 'a') + "\xC3\xA9..."},
      {"3-byte character straddling", std::string(158, 'a') + "\xE2\x82\xAC" + "z",
       std::string(158, 'a') + "..."},
      {"4-byte character straddling", std::string(157, 'a') + "\xF0\x9F\x98\x80" + "z",
       std::string(157, 'a') + "..."},
      {"4-byte character ending at byte 160", std::string(156, 'a') + "\xF0\x9F\x98\x80" + "z",
       std::string(156, 'a') + "\xF0\x9F\x98\x80..."},
      {"stray continuation bytes are cut at 160", std::string(200, '\x80'),
       std::string(160, '\x80') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(cutDescription(c.text), c.expected) << c.name;
}

TEST(PageDescription, FallsBackToTheExploreSentence) {
  SnippetArticle article;
  EXPECT_EQ(pageDescription(article, "Garden"), "Explore Garden ideas and inspiration.");
  // An empty first entry means the fallback; the second entry is not tried.
  article.Snippet.Description = {"", "second"};
  EXPECT_EQ(pageDescription(article, "Garden"), "Explore Garden ideas and inspiration.");
  article.Snippet.Description = {"first", "second"};
  EXPECT_EQ(pageDescription(article, "Garden"), "first");
}

TEST(PageDescription, AppendingKeepsWhatIsThereAndStillFallsBack) {
  // Pages are built in strings reused from page to page: the fallback must
  // depend on what this article gave, not on the string being empty.
  SnippetArticle article;
  article.Snippet.Description = {""};
  std::string out = "kept|";
  appendPageDescription(out, article, "Garden");
  EXPECT_EQ(out, "kept|Explore Garden ideas and inspiration.");
  // The five bytes of "kept|" do not count towards the 160.
  article.Snippet.Description = {std::string(161, 'a')};
  out = "kept|";
  appendPageDescription(out, article, "Garden");
  EXPECT_EQ(out, "kept|" + std::string(160, 'a') + "...");
}

TEST(ArticleSchema, IsExactWithEscapedValues) {
  EXPECT_EQ(
      articleSchema("A \"quoted\"\ttitle", "https://i/x.jpg?a=1&b=\\", "2024-03-05 14:07:09",
                    "Jane\nDoe"),
      "{\"@context\":\"https://schema.org\",\"@type\":\"Article\","
      "\"headline\":\"A \\\"quoted\\\"\\ttitle\",\"image\":\"https://i/x.jpg?a=1\\u0026b=\\\\\","
      "\"datePublished\":\"2024-03-05 14:07:09\","
      "\"author\":{\"@type\":\"Person\",\"name\":\"Jane\\nDoe\"}}");
  // Empty values keep their keys.
  EXPECT_EQ(
      articleSchema("", "", "", ""),
      "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":\"\","
      "\"image\":\"\",\"datePublished\":\"\",\"author\":{\"@type\":\"Person\",\"name\":\"\"}}");
}

}  // namespace
