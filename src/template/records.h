// The records that templates see. They borrow from the article and the
// exporter instead of copying: a record lives only for one render, while
// what it points at outlives it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/article.h"

// What an article template sees.
struct ArticleData {
  std::string Title;
  std::string Description;
  std::string Canonical;
  std::string Schema;
  std::string_view SiteName;
  std::string_view AuthorName;
  std::string Date;
  std::string_view CreatedAt;
  std::span<const std::string> AIBlocks;  // exactly one entry: the content body
  std::span<const Image> Images;
  std::span<const ArticleMeta> RelatedArticles;
  std::string_view InjectHeader;
  std::string_view InjectFooter;
  std::string_view InjectAds;
  bool HasAIBlocks = false;
  bool HasRelated = false;
  std::string_view ContentBody;
  const Image* MainImage = nullptr;  // absent when there are no images
  std::span<const Image> AdditionalImages;
  std::string_view HeaderInject;
  std::string_view FooterInject;
};

// What "index.gohtml" sees.
struct IndexData {
  std::string_view SiteName;
  std::string_view AuthorName;
  std::string Description;
  std::string Canonical;
  std::string Schema;
  std::span<const ArticleMeta> Articles;
  std::string_view InjectHeader;
  std::string_view InjectFooter;
};
