// Related-article lists and the list of a site's first articles. Both runs
// follow the same rules: an article's candidates are the most recent 100
// articles of its site including itself; up to 10 candidates are listed in
// order, more give 10 distinct random picks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/random.h"
#include "records/article.h"
#include "site/records.h"

inline constexpr size_t kRelatedWindowMax = 100;
inline constexpr size_t kRelatedPickCount = 10;
inline constexpr size_t kFirstArticlesMax = 20;

// The page title: AITitle, or Ucwords of the keyword when AITitle is empty.
std::string pageTitle(const SnippetArticle& article);
// The same, appended to `out`.
void appendPageTitle(std::string& out, const SnippetArticle& article);

// Slug, page title and Ucwords of the keyword.
ArticleMeta articleMetaOf(const SnippetArticle& article);
// The same into `meta`, whose strings keep their room.
void fillArticleMeta(ArticleMeta& meta, const SnippetArticle& article);

// The pick rule over a window of `windowSize` candidates, oldest first, as
// positions in the window: all of them in order when there are at most 10,
// else the first 10 positions of a uniformly random permutation, drawn from
// `draws`.
void pickRelatedPositions(size_t windowSize, std::vector<size_t>& out, RandomStream& draws);

// The draws that pick the related list of the article at `position` of the
// chunk of site `site` (its CREATE.csv row, from 0) under `seed`.
RandomStream relatedDraws(uint64_t seed, uint64_t site, size_t position);

// The related list of the article at chunk `position` of site `site` under
// `seed`, as chunk positions into `out`: picks from its window, the last
// (at most 100) articles up to and including itself, drawn from
// relatedDraws of its position alone. Positions rather than copies of
// ArticleMeta keep the lists small: one ArticleMeta per article serves all.
void relatedPositions(uint64_t seed, uint64_t site, size_t position, std::vector<size_t>& out);

// The ArticleMeta of the articles a page's related list can name: the last
// (at most 100) of the chunk up to the page's own. A batch of pages moving
// along the chunk makes each once, so no list of the whole chunk is held.
class MetaWindow {
 public:
  // Serves positions of `chunk` from `first` on.
  void reset(std::span<const SnippetArticle> chunk, size_t first);
  // Makes the window of `position` ready; positions never go back.
  void advanceTo(size_t position);
  const ArticleMeta& operator[](size_t position) const {
    return ring_[position % kRelatedWindowMax];
  }

 private:
  std::span<const SnippetArticle> chunk_;
  std::vector<ArticleMeta> ring_;  // room kept from site to site
  size_t next_ = 0;                // the next position to make
};

// The ArticleMeta of every article of the chunk, in order.
std::vector<ArticleMeta> articleMetasOf(std::span<const SnippetArticle> articles);

// The ArticleMeta of the chunk's first (at most 20) articles, in order.
std::vector<ArticleMeta> preComputeFirstArticles(std::span<const SnippetArticle> articles);

// Sets `out` to the entries of `metas` at `positions`, reusing the room
// `out` already has (no allocation once it has held a list as long).
template <class Metas>
void copyRelated(const Metas& metas, std::span<const size_t> positions,
                 std::vector<ArticleMeta>& out) {
  out.resize(positions.size());
  for (size_t j = 0; j < positions.size(); ++j) out[j] = metas[positions[j]];
}
