/*
 * Checks that a pool of reusable articles holds no more than the count it was built with and drops
 * an article that has grown too large.
 */
#include "database/article_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ArticlePoolTest, KeepsAtMostItsCapacityAndNoOversizedArticle) {
  ArticlePool pool(2);
  std::vector<SnippetArticle> articles(3);
  articles[0].Slug = "first";
  pool.giveBack(articles);
  EXPECT_TRUE(articles.empty());
  EXPECT_EQ(pool.size(), 2u);
  pool.giveBack(SnippetArticle());
  EXPECT_EQ(pool.size(), 2u);

  ArticlePool roomy(10);
  SnippetArticle huge;
  huge.RawSnippet.assign(1 << 20, 'x');
  SnippetArticle many;
  // A thousand strings of 1000 bytes: none is large alone, but together about 1 MB.
  many.Snippet.Description.assign(1000, std::string(1000, 'p'));
  std::vector<SnippetArticle> large = {huge, many, SnippetArticle()};
  roomy.giveBack(large);
  EXPECT_EQ(roomy.size(), 1u);
  roomy.take();
  EXPECT_EQ(roomy.size(), 0u);
  EXPECT_EQ(roomy.take().Slug, "");  // an empty pool makes a new article
}

}  // namespace
