// Related-article lists and the list of a site's first articles. Both runs
// follow the same rules: an article's candidates are the most recent 100
// articles of its site including itself; up to 10 candidates are listed in
// order, more give 10 distinct random picks.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "database/article.h"
#include "template/records.h"

inline constexpr size_t kRelatedWindowMax = 100;
inline constexpr size_t kRelatedPickCount = 10;
inline constexpr size_t kFirstArticlesMax = 20;

// The page title: AITitle, or Ucwords of the keyword when AITitle is empty.
std::string pageTitle(const SnippetArticle& article);

// Slug, page title and Ucwords of the keyword.
ArticleMeta articleMetaOf(const SnippetArticle& article);

// The pick rule over a window of candidates, oldest first.
std::vector<ArticleMeta> pickRelated(const std::deque<ArticleMeta>& window);

// The related list of every position of the chunk, by the window rule.
std::vector<std::vector<ArticleMeta>> preComputeRelated(std::span<const SnippetArticle> articles);

// The ArticleMeta of the chunk's first (at most 20) articles, in order.
std::vector<ArticleMeta> preComputeFirstArticles(std::span<const SnippetArticle> articles);
