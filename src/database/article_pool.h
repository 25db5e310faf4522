// Articles handed back after use, for the stream to fill again. A refilled
// article keeps the room of its strings and lists, so a stream of similar
// rows allocates almost nothing, and memory is allocated and freed by the
// thread that reads the rows rather than by whichever thread used them last.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "records/article.h"

class ArticlePool {
 public:
  // Keeps at most `capacity` articles; more are freed on the spot.
  explicit ArticlePool(size_t capacity) : capacity_(capacity) {}
  ArticlePool(const ArticlePool&) = delete;
  ArticlePool& operator=(const ArticlePool&) = delete;

  // Takes every article out of `articles`, which is left empty with the
  // room it had.
  void giveBack(std::vector<SnippetArticle>& articles);
  void giveBack(SnippetArticle&& article);

  // An article to fill: a used one when there is one, else a new one. Any
  // field may hold an earlier article's values.
  SnippetArticle take();
  // Appends `count` articles to fill to `into`, used ones first.
  void take(size_t count, std::vector<SnippetArticle>& into);

  size_t size();

 private:
  // Whether an article holds so much room that keeping it would hold on to
  // memory an ordinary article never needs.
  static bool tooLargeToKeep(const SnippetArticle& article);

  std::mutex mutex_;
  std::vector<SnippetArticle> spare_;
  const size_t capacity_;
};
