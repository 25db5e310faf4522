/*
 * Tests the choice of related articles in layers: positions drawn from a window, positions for one
 * article of a chunk, and the records copied from those positions. Small helpers turn lists into
 * slugs or consecutive numbers, so an expected list can be written as a range. Tests that draw
 * with a fresh seed check sizes, distinctness and frequencies instead of exact picks, while the
 * reproducibility test fixes its seeds. The last tests cover the limit of twenty first articles
 * and the title taken from the keyword.
 */
#include "exporter/related.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/site_fixture.h"

namespace {

using testing_support::makeArticles;

std::vector<std::string> slugsOf(const std::vector<ArticleMeta>& list) {
  std::vector<std::string> slugs;
  for (const auto& meta : list) slugs.push_back(meta.Slug);
  return slugs;
}

// Both ends are included: slugRange(1, 3) holds three slugs.
std::vector<std::string> slugRange(int first, int last) {
  std::vector<std::string> slugs;
  for (int k = first; k <= last; ++k) slugs.push_back(testing_support::numbered("a", k));
  return slugs;
}

std::vector<size_t> positionRange(size_t count) {
  std::vector<size_t> positions(count);
  for (size_t i = 0; i < count; ++i) positions[i] = i;
  return positions;
}

// The picks of a window of `windowSize` from a stream of its own.
std::vector<size_t> pickRelatedPositions(size_t windowSize) {
  std::vector<size_t> positions;
  // A new seed for each call makes repeated calls independent samples, which the frequency test
  // relies on.
  RandomStream draws(unpredictableSeed());
  pickRelatedPositions(windowSize, positions, draws);
  return positions;
}

TEST(PickRelatedPositions, UpToTenCandidatesAreListedInOrder) {
  for (size_t n : {0, 1, 5, 10}) EXPECT_EQ(pickRelatedPositions(n), positionRange(n)) << n;
}

TEST(PickRelatedPositions, MoreCandidatesGiveTenDistinctUniformPicks) {
  std::map<size_t, int> seen;
  std::set<std::vector<size_t>> orders;
  const int draws = 3000;
  for (int draw = 0; draw < draws; ++draw) {
    const auto picks = pickRelatedPositions(11);
    ASSERT_EQ(picks.size(), 10u);
    ASSERT_EQ(std::set<size_t>(picks.begin(), picks.end()).size(), 10u);
    for (size_t pick : picks) ++seen[pick];
    orders.insert(picks);
  }
  // Each of the 11 candidates is left out about one time in 11.
  ASSERT_EQ(seen.size(), 11u);
  // The map is sorted, so 11 distinct keys with 10 as the largest can only be 0 to 10.
  EXPECT_EQ(seen.rbegin()->first, 10u);
  for (const auto& [position, count] : seen) {
    // The expected count is 3000 * 10 / 11 = 2727, with 150 allowed either way. The standard
    // deviation is about 16, so random seeds do not make this fail by chance.
    EXPECT_NEAR(count, draws * 10 / 11, draws / 20) << position;
  }
  EXPECT_GT(orders.size(), 100u);  // the order is random too
}

TEST(RelatedPositions, FollowsTheWindowOfTheLastHundred) {
  const auto articles = makeArticles(150);
  const std::vector<ArticleMeta> metas = articleMetasOf(articles);
  const uint64_t seed = unpredictableSeed();
  // Takes a one-based article number, so article k sits at position k - 1. Its list may include
  // itself: listOf(1) is just a1.
  const auto listOf = [&](int k) {
    std::vector<size_t> positions;
    relatedPositions(seed, 0, size_t(k - 1), positions);
    std::vector<ArticleMeta> list;
    copyRelated(metas, positions, list);
    return slugsOf(list);
  };
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(listOf(k), slugRange(1, k)) << k;

  // Ten distinct articles, all from positions first..k.
  const auto inWindow = [&](int k, int first) {
    const auto allowed = slugRange(first, k);
    const auto list = listOf(k);
    for (const auto& slug : list) {
      if (std::find(allowed.begin(), allowed.end(), slug) == allowed.end()) return false;
    }
    return list.size() == 10 && std::set<std::string>(list.begin(), list.end()).size() == 10;
  };
  EXPECT_TRUE(inWindow(11, 1));
  // The window is the article and the 99 before it: for k = 101 it runs from 2 to 101.
  for (int k = 101; k <= 150; ++k) EXPECT_TRUE(inWindow(k, k - 99)) << k;
}

TEST(RelatedPositions, TheSeedTheSiteAndThePositionAloneDecideTheLists) {
  const auto lists = [](uint64_t seed, uint64_t site) {
    std::vector<std::vector<size_t>> all(130);
    for (size_t i = 0; i < all.size(); ++i) relatedPositions(seed, site, i, all[i]);
    return all;
  };
  const auto seeded = lists(42, 3);
  EXPECT_EQ(lists(42, 3), seeded);
  // Asked for in any order, a position gets its own list.
  std::vector<size_t> again;
  // The same vector is passed each time without clearing, so a call must replace the old contents,
  // not append to them.
  for (size_t i : {129u, 57u, 10u}) {
    relatedPositions(42, 3, i, again);
    EXPECT_EQ(again, seeded[i]) << i;
  }
  // Another seed or another site draws other lists where there is a choice.
  for (const auto& other : {lists(43, 3), lists(42, 4)}) {
    int differing = 0;
    // Positions 0 to 9 have at most ten candidates and get the same list under any seed, so
    // counting starts at 10. That leaves 120 lists, of which more than 100 must differ.
    for (size_t i = 10; i < seeded.size(); ++i) differing += other[i] != seeded[i] ? 1 : 0;
    EXPECT_GT(differing, 100);
  }
}

TEST(CopyRelated, ReusesTheRoomOfTheTargetList) {
  const std::vector<ArticleMeta> metas = {{"a-long-slug-that-needs-the-heap", "t", "k"},
                                          {"another-long-slug-on-the-heap!!", "t", "k"}};
  std::vector<ArticleMeta> out;
  const std::vector<size_t> both = {1, 0};
  copyRelated(metas, both, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Slug, metas[1].Slug);
  // Both slugs are 31 characters, too long for the usual in-string buffer. An unchanged data
  // pointer after the second copy therefore shows that the heap block was reused.
  const char* room = out[1].Slug.data();
  copyRelated(metas, both, out);
  EXPECT_EQ(out[1].Slug.data(), room);
  copyRelated(metas, {}, out);
  EXPECT_TRUE(out.empty());
}

TEST(PreComputeFirstArticles, TakesAtMostTwentyInChunkOrder) {
  EXPECT_EQ(slugsOf(preComputeFirstArticles(makeArticles(25))), slugRange(1, 20));
  EXPECT_EQ(slugsOf(preComputeFirstArticles(makeArticles(3))), slugRange(1, 3));
  EXPECT_TRUE(preComputeFirstArticles({}).empty());
}

TEST(ArticleMeta, TitleFallsBackToTheCapitalisedKeyword) {
  SnippetArticle article;
  article.Slug = "s";
  // The double space collapses to one and each word is capitalised, in the title and in the stored
  // keyword alike.
  article.Keyword = "garden  ideas";
  ArticleMeta meta = articleMetaOf(article);
  EXPECT_EQ(meta.Slug, "s");
  EXPECT_EQ(meta.Title, "Garden Ideas");
  EXPECT_EQ(meta.Keyword, "Garden Ideas");

  article.AITitle = "  ";  // spaces only: not empty, kept
  meta = articleMetaOf(article);
  EXPECT_EQ(meta.Title, "  ");
  EXPECT_EQ(pageTitle(article), "  ");
}

}  // namespace
