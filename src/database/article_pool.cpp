/*
 * Keeps used articles in a mutex-guarded stack so that their strings and lists can be filled again
 * without new allocations. Articles come in through giveBack, which turns away oversized ones and
 * stops at the capacity, and leave through take, last in first out. The lock covers the stack
 * alone.
 */
#include "database/article_pool.h"

#include <string>
#include <utility>

namespace {

// An article holding more room than this is freed rather than kept.
constexpr size_t kMaxKeptBytes = 256 * 1024;

size_t roomOf(const std::string& text) { return text.capacity(); }

// Counts the string objects as well as their text, because a long list of empty strings still
// holds memory.
size_t roomOf(const std::vector<std::string>& list) {
  size_t room = list.capacity() * sizeof(std::string);
  for (const std::string& item : list) room += item.capacity();
  return room;
}

}  // namespace

// Adds up capacities, not lengths: an article that once held a huge text keeps that room even when
// its present text is short.
bool ArticlePool::tooLargeToKeep(const SnippetArticle& article) {
  size_t room = roomOf(article.Keyword) + roomOf(article.Slug) + roomOf(article.AITitle) +
                roomOf(article.RawSnippet) + roomOf(article.CreatedAt) +
                roomOf(article.Snippet.RelatedKW) + roomOf(article.Snippet.Description) +
                article.Images.capacity() * sizeof(Image);
  for (const Image& image : article.Images) room += roomOf(image.ImageURL) + roomOf(image.Title);
  return room > kMaxKeptBytes;
}

void ArticlePool::giveBack(std::vector<SnippetArticle>& articles) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (SnippetArticle& article : articles) {
      if (spare_.size() >= capacity_) break;
      if (!tooLargeToKeep(article)) spare_.push_back(std::move(article));
    }
  }
  // Freed outside the lock: what was not kept. The list keeps its own
  // room, for the next chunk.
  articles.clear();
}

void ArticlePool::giveBack(SnippetArticle&& article) {
  // Measured before locking, since only the caller's article is read.
  if (tooLargeToKeep(article)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < capacity_) spare_.push_back(std::move(article));
}

SnippetArticle ArticlePool::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return SnippetArticle();
  SnippetArticle article = std::move(spare_.back());
  spare_.pop_back();
  return article;
}

void ArticlePool::take(size_t count, std::vector<SnippetArticle>& into) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (; count > 0 && !spare_.empty(); --count) {
      into.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
  // count is now what the pool could not supply: asked for 5 with 3 spare, the loop moves 3 and
  // this adds 2 new articles.
  into.resize(into.size() + count);
}

size_t ArticlePool::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return spare_.size();
}
