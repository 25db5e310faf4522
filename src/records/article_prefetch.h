// Asks the processor to bring an article's text into the cache before it is
// rendered. A chunk's articles are decoded well before their pages are
// built, on another thread, and lie in some thirty separate allocations
// each: rendering them cold stalls on one cache miss after another. Two
// steps, because the text's address is itself in memory: first the string
// headers of an article further ahead, then, one article later, the text
// they point to.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/prefetch.h"
#include "records/article.h"

namespace article_prefetch {

template <typename T>
void prefetchElements(const std::vector<T>& items) {
  prefetch::bytes(items.data(), items.size() * sizeof(T));
}

inline void prefetchText(const std::string& s) { prefetch::bytes(s.data(), s.size()); }

// The room of a string, which may hold more than its text.
inline void prefetchRoomToWrite(const std::string& s) {
  prefetch::bytesToWrite(s.data(), s.capacity());
}

}  // namespace article_prefetch

// The article's string headers: where each piece of its text lies.
inline void prefetchArticleHeaders(const SnippetArticle& article) {
  using namespace article_prefetch;
  prefetchElements(article.Images);
  prefetchElements(article.Snippet.Description);
  prefetchElements(article.Snippet.RelatedKW);
}

// The text a page is built from, once its headers are at hand.
inline void prefetchArticleText(const SnippetArticle& article) {
  using namespace article_prefetch;
  prefetchText(article.Keyword);
  prefetchText(article.Slug);
  prefetchText(article.AITitle);
  prefetchText(article.CreatedAt);
  for (const Image& image : article.Images) {
    prefetchText(image.ImageURL);
    prefetchText(image.Title);
  }
  for (const std::string& paragraph : article.Snippet.Description) prefetchText(paragraph);
  for (const std::string& keyword : article.Snippet.RelatedKW) prefetchText(keyword);
}

// Called before the article at `next` is processed: its text, and the
// headers of the one after it.
inline void prefetchAhead(std::span<const SnippetArticle> articles, size_t next) {
  if (next < articles.size()) prefetchArticleText(articles[next]);
  if (next + 1 < articles.size()) prefetchArticleHeaders(articles[next + 1]);
}

// An article from the pool about to be filled again: first its lists'
// string headers and its own strings' room, then, once the headers are at
// hand, the room of the strings in its lists.
inline void prefetchArticleRoom(const SnippetArticle& article) {
  using namespace article_prefetch;
  prefetchArticleHeaders(article);
  prefetchRoomToWrite(article.Keyword);
  prefetchRoomToWrite(article.Slug);
  prefetchRoomToWrite(article.AITitle);
  prefetchRoomToWrite(article.RawSnippet);
  prefetchRoomToWrite(article.CreatedAt);
}

inline void prefetchArticleListRoom(const SnippetArticle& article) {
  using namespace article_prefetch;
  for (const Image& image : article.Images) {
    prefetchRoomToWrite(image.ImageURL);
    prefetchRoomToWrite(image.Title);
  }
  for (const std::string& paragraph : article.Snippet.Description) prefetchRoomToWrite(paragraph);
  for (const std::string& keyword : article.Snippet.RelatedKW) prefetchRoomToWrite(keyword);
}
