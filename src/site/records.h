// The records that a site's templates see. They borrow from the article
// and the exporter instead of copying: a record lives only for one render,
// while what it points at outlives it.
//
// Each record's fields are listed once, in the order a template prints the
// record whole: the list declares the members and describes them to the
// template engine (site/record_types.cpp), so a new field is one line here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/article.h"

// FIELD(type, name) for each field of ArticleData.
#define SNIPSITE_ARTICLE_DATA_FIELDS(FIELD)                                       \
  FIELD(std::string, Title)                                                       \
  FIELD(std::string, Description)                                                 \
  FIELD(std::string, Canonical)                                                   \
  FIELD(std::string, Schema)                                                      \
  FIELD(std::string_view, SiteName)                                               \
  FIELD(std::string_view, AuthorName)                                             \
  FIELD(std::string, Date)                                                        \
  FIELD(std::string_view, CreatedAt)                                              \
  FIELD(std::span<const std::string>, AIBlocks) /* one entry: the content body */ \
  FIELD(std::span<const Image>, Images)                                           \
  FIELD(std::span<const ArticleMeta>, RelatedArticles)                            \
  FIELD(std::string_view, InjectHeader)                                           \
  FIELD(std::string_view, InjectFooter)                                           \
  FIELD(std::string_view, InjectAds)                                              \
  FIELD(bool, HasAIBlocks)                                                        \
  FIELD(bool, HasRelated)                                                         \
  FIELD(std::string_view, ContentBody)                                            \
  FIELD(const Image*, MainImage) /* absent when there are no images */            \
  FIELD(std::span<const Image>, AdditionalImages)                                 \
  FIELD(std::string_view, HeaderInject)                                           \
  FIELD(std::string_view, FooterInject)

// FIELD(type, name) for each field of IndexData.
#define SNIPSITE_INDEX_DATA_FIELDS(FIELD)       \
  FIELD(std::string_view, SiteName)             \
  FIELD(std::string_view, AuthorName)           \
  FIELD(std::string, Description)               \
  FIELD(std::string, Canonical)                 \
  FIELD(std::string, Schema)                    \
  FIELD(std::span<const ArticleMeta>, Articles) \
  FIELD(std::string_view, InjectHeader)         \
  FIELD(std::string_view, InjectFooter)

#define SNIPSITE_DECLARE_FIELD(type, name) type name{};

// What an article template sees.
struct ArticleData {
  SNIPSITE_ARTICLE_DATA_FIELDS(SNIPSITE_DECLARE_FIELD)
};

// What "index.gohtml" sees.
struct IndexData {
  SNIPSITE_INDEX_DATA_FIELDS(SNIPSITE_DECLARE_FIELD)
};

#undef SNIPSITE_DECLARE_FIELD
