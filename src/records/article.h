// One streamed article and its parts, exactly as read from a `posts` row,
// and the three strings that name it in related lists and on the index page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
  std::string ImageURL;  // JSON key image_url
  std::string Title;     // JSON key title
};

struct SnippetData {
  std::vector<std::string> RelatedKW;    // JSON key related_kw
  std::vector<std::string> Description;  // JSON key description
};

struct SnippetArticle {
  int64_t ID = 0;
  std::string Keyword;
  std::string Slug;
  std::string AITitle;  // empty when the column is NULL
  std::vector<Image> Images;
  SnippetData Snippet;
  std::string RawSnippet;
  std::string CreatedAt;
  // The database the row came from: its place among the data folder's
  // database files, in the order they are streamed.
  uint32_t Database = 0;
};

// Names an article in related lists and on the index page.
struct ArticleMeta {
  std::string Slug;
  std::string Title;
  std::string Keyword;
};
