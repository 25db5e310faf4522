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
// The same with draws of an unpredictable seed.
std::vector<size_t> pickRelatedPositions(size_t windowSize);

// The draws that pick the related list of the article at `position` of the
// chunk of site `site` (its CREATE.csv row, from 0) under `seed`.
RandomStream relatedDraws(uint64_t seed, uint64_t site, size_t position);

// The related lists of every article of a chunk, each a list of chunk
// positions. Positions rather than copies of ArticleMeta keep a big chunk's
// lists small: one ArticleMeta per article serves all of them.
class RelatedLists {
 public:
  // The lists of `count` articles from chunk position `first` on; list j of
  // the view is the list of article first + j.
  class View {
   public:
    View() = default;
    View(std::span<const size_t> positions, std::span<const size_t> bounds)
        : positions_(positions), bounds_(bounds) {}
    size_t size() const { return bounds_.empty() ? 0 : bounds_.size() - 1; }
    std::span<const size_t> operator[](size_t j) const {
      return positions_.subspan(bounds_[j], bounds_[j + 1] - bounds_[j]);
    }

   private:
    std::span<const size_t> positions_;
    std::span<const size_t> bounds_;  // size() + 1 offsets into positions_
  };

  void reserve(size_t articles) {
    positions_.reserve(articles * kRelatedPickCount);
    bounds_.reserve(articles + 1);
  }
  void add(std::span<const size_t> list) {
    if (bounds_.empty()) bounds_.push_back(0);
    positions_.insert(positions_.end(), list.begin(), list.end());
    bounds_.push_back(positions_.size());
  }
  size_t size() const { return bounds_.empty() ? 0 : bounds_.size() - 1; }
  std::span<const size_t> operator[](size_t i) const { return view(0, size())[i]; }
  View view(size_t first, size_t count) const {
    if (count == 0) return {};
    return View(positions_, std::span<const size_t>(bounds_).subspan(first, count + 1));
  }

 private:
  std::vector<size_t> positions_;
  std::vector<size_t> bounds_;
};

// The related list of every position of the chunk, by the window rule, each
// drawn from relatedDraws of its position.
RelatedLists preComputeRelated(std::span<const SnippetArticle> articles, uint64_t seed,
                               uint64_t site);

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
