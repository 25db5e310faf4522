#include "exporter/related.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/site_fixture.h"

namespace {

using testing_support::makeArticles;

std::deque<ArticleMeta> windowOf(int first, int last) {
  std::deque<ArticleMeta> window;
  for (int k = first; k <= last; ++k) window.push_back({testing_support::numbered("a", k), "", ""});
  return window;
}

std::vector<std::string> slugsOf(const std::vector<ArticleMeta>& list) {
  std::vector<std::string> slugs;
  for (const auto& meta : list) slugs.push_back(meta.Slug);
  return slugs;
}

std::vector<std::string> slugRange(int first, int last) {
  std::vector<std::string> slugs;
  for (int k = first; k <= last; ++k) slugs.push_back(testing_support::numbered("a", k));
  return slugs;
}

TEST(PickRelated, UpToTenCandidatesAreListedInOrder) {
  EXPECT_TRUE(pickRelated({}).empty());
  for (int n : {1, 5, 10}) {
    EXPECT_EQ(slugsOf(pickRelated(windowOf(1, n))), slugRange(1, n)) << n;
  }
}

TEST(PickRelated, MoreCandidatesGiveTenDistinctUniformPicks) {
  const auto window = windowOf(1, 11);
  std::map<std::string, int> seen;
  std::set<std::vector<std::string>> orders;
  const int draws = 3000;
  for (int draw = 0; draw < draws; ++draw) {
    const auto slugs = slugsOf(pickRelated(window));
    ASSERT_EQ(slugs.size(), 10u);
    ASSERT_EQ(std::set<std::string>(slugs.begin(), slugs.end()).size(), 10u);
    for (const auto& slug : slugs) ++seen[slug];
    orders.insert(slugs);
  }
  // Each of the 11 candidates is left out about one time in 11.
  ASSERT_EQ(seen.size(), 11u);
  for (const auto& [slug, count] : seen) {
    EXPECT_NEAR(count, draws * 10 / 11, draws / 20) << slug;
  }
  EXPECT_GT(orders.size(), 100u);  // the order is random too
}

TEST(PreComputeRelated, FollowsTheWindowOfTheLastHundred) {
  const auto related = preComputeRelated(makeArticles(150));
  ASSERT_EQ(related.size(), 150u);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(slugsOf(related[k - 1]), slugRange(1, k)) << k;

  const auto inWindow = [](const std::vector<ArticleMeta>& list, int first, int last) {
    const auto allowed = slugRange(first, last);
    std::set<std::string> distinct;
    for (const auto& meta : list) {
      if (std::find(allowed.begin(), allowed.end(), meta.Slug) == allowed.end()) return false;
      distinct.insert(meta.Slug);
    }
    return list.size() == 10 && distinct.size() == 10;
  };
  EXPECT_TRUE(inWindow(related[10], 1, 11));
  for (int k = 101; k <= 150; ++k) EXPECT_TRUE(inWindow(related[k - 1], k - 99, k)) << k;
}

TEST(PreComputeFirstArticles, TakesAtMostTwentyInChunkOrder) {
  EXPECT_EQ(slugsOf(preComputeFirstArticles(makeArticles(25))), slugRange(1, 20));
  EXPECT_EQ(slugsOf(preComputeFirstArticles(makeArticles(3))), slugRange(1, 3));
  EXPECT_TRUE(preComputeFirstArticles({}).empty());
}

TEST(ArticleMeta, TitleFallsBackToTheCapitalisedKeyword) {
  SnippetArticle article;
  article.Slug = "s";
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
