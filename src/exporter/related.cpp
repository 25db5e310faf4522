/*
 * Builds article titles and metadata and picks related articles. The draws are keyed by seed, site
 * and position, so a list comes out the same whichever thread or order computes it.
 * relatedPositions finds the window, picks inside it and shifts the picks to chunk positions,
 * which serve as indexes into a list of ArticleMeta or a MetaWindow. A MetaWindow needs reset,
 * then advanceTo, before it is read.
 */
#include "exporter/related.h"

#include <algorithm>

#include "base/random.h"
#include "text/text.h"

std::string pageTitle(const SnippetArticle& article) {
  std::string title;
  appendPageTitle(title, article);
  return title;
}

void appendPageTitle(std::string& out, const SnippetArticle& article) {
  // A title of only spaces is not empty and stays as it is.
  if (!article.AITitle.empty()) {
    out.append(article.AITitle);
  } else {
    appendUcwords(out, article.Keyword);
  }
}

ArticleMeta articleMetaOf(const SnippetArticle& article) {
  ArticleMeta meta;
  fillArticleMeta(meta, article);
  return meta;
}

void fillArticleMeta(ArticleMeta& meta, const SnippetArticle& article) {
  meta.Slug.assign(article.Slug);
  meta.Keyword.clear();
  appendUcwords(meta.Keyword, article.Keyword);
  // Needs Keyword filled above: it doubles as the title when AITitle is empty.
  meta.Title.assign(article.AITitle.empty() ? meta.Keyword : article.AITitle);
}

void pickRelatedPositions(size_t windowSize, std::vector<size_t>& out, RandomStream& draws) {
  if (windowSize <= kRelatedPickCount) {
    out.resize(windowSize);
    for (size_t i = 0; i < windowSize; ++i) out[i] = i;
    return;
  }
  // The first positions of a uniform permutation: distinct, random order.
  draws.permutationPrefix(windowSize, kRelatedPickCount, out);
}

RandomStream relatedDraws(uint64_t seed, uint64_t site, size_t position) {
  return RandomStream(drawKey(seed, site, DrawKind::kRelatedPicks, position));
}

void relatedPositions(uint64_t seed, uint64_t site, size_t position, std::vector<size_t>& out) {
  // Position 250 gives first = 151, a window of 151 to 250; position 4 gives 0 and five
  // candidates. Comparing before subtracting keeps the unsigned value from wrapping.
  const size_t first = position + 1 > kRelatedWindowMax ? position + 1 - kRelatedWindowMax : 0;
  RandomStream draws = relatedDraws(seed, site, position);
  pickRelatedPositions(position + 1 - first, out, draws);
  for (size_t& pick : out) pick += first;
}

void MetaWindow::reset(std::span<const SnippetArticle> chunk, size_t first) {
  chunk_ = chunk;
  ring_.resize(kRelatedWindowMax);
  // Starts at the oldest article the first page can name, so a batch beginning mid-chunk still
  // gets its full window.
  next_ = first + 1 > kRelatedWindowMax ? first + 1 - kRelatedWindowMax : 0;
}

void MetaWindow::advanceTo(size_t position) {
  // Once the window is full, its oldest entry's strings are filled again
  // for the newest.
  for (; next_ <= position; ++next_) {
    // Positions 150 and 250 share slot 50, so 150 is gone once 250 is made.
    fillArticleMeta(ring_[next_ % kRelatedWindowMax], chunk_[next_]);
  }
}

std::vector<ArticleMeta> articleMetasOf(std::span<const SnippetArticle> articles) {
  std::vector<ArticleMeta> metas;
  metas.reserve(articles.size());
  for (const SnippetArticle& article : articles) metas.push_back(articleMetaOf(article));
  return metas;
}

std::vector<ArticleMeta> preComputeFirstArticles(std::span<const SnippetArticle> articles) {
  return articleMetasOf(articles.first(std::min(kFirstArticlesMax, articles.size())));
}
