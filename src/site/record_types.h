// The site's records as the template engine sees them: their types,
// described to the engine once, and the values that show them.
#pragma once

#include <span>

#include "records/article.h"
#include "site/records.h"
#include "template/value.h"

struct SiteTypes {
  tmpl::TypeId articleData;
  tmpl::TypeId indexData;
  tmpl::TypeId image;
  tmpl::TypeId imageRef;  // *Image
  tmpl::TypeId articleMeta;
  tmpl::TypeId imageList;  // []Image
  tmpl::TypeId metaList;   // []ArticleMeta
};

// The types, described on first use.
const SiteTypes& siteTypes();

tmpl::Value valueOf(const ArticleData& data);
tmpl::Value valueOf(const IndexData& data);
tmpl::Value valueOf(const Image& image);
tmpl::Value valueOf(const ArticleMeta& meta);
tmpl::Value valueOf(std::span<const Image> images);
tmpl::Value valueOf(std::span<const ArticleMeta> metas);
