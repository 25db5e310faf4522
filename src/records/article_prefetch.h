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

#include "records/article.h"

namespace article_prefetch {

constexpr size_t kCacheLine = 64;

inline void prefetchBytes(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t offset = 0; offset < size; offset += kCacheLine) {
    __builtin_prefetch(p + offset);
    // A loop that only prefetches counts for the optimiser as one without
    // effect, and it deletes it; this empty statement must stay.
    asm volatile("" : : "r"(p + offset));
  }
}

template <typename T>
void prefetchElements(const std::vector<T>& items) {
  prefetchBytes(items.data(), items.size() * sizeof(T));
}

inline void prefetchText(const std::string& s) { prefetchBytes(s.data(), s.size()); }

// The same for bytes about to be written over: the line is fetched ready to
// be changed, so the write does not have to ask the other cores again.
#if defined(__x86_64__) && defined(__GNUC__)
// Processors without the instruction take it for a no-op.
__attribute__((target("prfchw")))
#endif
inline void
prefetchBytesToWrite(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t offset = 0; offset < size; offset += kCacheLine) {
    __builtin_prefetch(p + offset, 1);
    asm volatile("" : : "r"(p + offset));
  }
}

// The room of a string, which may hold more than its text.
inline void prefetchRoomToWrite(const std::string& s) {
  prefetchBytesToWrite(s.data(), s.capacity());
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
