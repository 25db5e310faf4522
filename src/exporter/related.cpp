#include "exporter/related.h"

#include <algorithm>

#include "base/random.h"
#include "exporter/text.h"

std::string pageTitle(const SnippetArticle& article) {
  // A title of only spaces is not empty and stays as it is.
  if (!article.AITitle.empty()) return article.AITitle;
  return Ucwords(article.Keyword);
}

ArticleMeta articleMetaOf(const SnippetArticle& article) {
  ArticleMeta meta;
  meta.Slug = article.Slug;
  meta.Keyword = Ucwords(article.Keyword);
  meta.Title = article.AITitle.empty() ? meta.Keyword : article.AITitle;
  return meta;
}

std::vector<ArticleMeta> pickRelated(const std::deque<ArticleMeta>& window) {
  if (window.size() <= kRelatedPickCount) return {window.begin(), window.end()};
  // The first positions of a uniform permutation: distinct, random order.
  std::vector<ArticleMeta> picked;
  picked.reserve(kRelatedPickCount);
  for (size_t position : randomPermutationPrefix(window.size(), kRelatedPickCount)) {
    picked.push_back(window[position]);
  }
  return picked;
}

std::vector<std::vector<ArticleMeta>> preComputeRelated(std::span<const SnippetArticle> articles) {
  std::vector<std::vector<ArticleMeta>> related;
  related.reserve(articles.size());
  std::deque<ArticleMeta> window;
  for (const SnippetArticle& article : articles) {
    window.push_back(articleMetaOf(article));
    if (window.size() > kRelatedWindowMax) window.pop_front();
    related.push_back(pickRelated(window));
  }
  return related;
}

std::vector<ArticleMeta> preComputeFirstArticles(std::span<const SnippetArticle> articles) {
  const size_t limit = std::min(kFirstArticlesMax, articles.size());
  std::vector<ArticleMeta> first;
  first.reserve(limit);
  for (size_t i = 0; i < limit; ++i) first.push_back(articleMetaOf(articles[i]));
  return first;
}
