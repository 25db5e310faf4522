// Exporter: builds one static site from one chunk of articles.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "records/article.h"
#include "records/config.h"

class Exporter {
 public:
  virtual ~Exporter() = default;
  // Exports the chunk as a complete site; always returns normally.
  virtual void Run(std::span<const SnippetArticle> articles) = 0;
};

// Never fails: problems print warnings and the exporter is returned anyway.
// `siteIndex` is the site's CREATE.csv row (from 0): with random_seed set,
// it and the seed decide every random draw of the site.
std::unique_ptr<Exporter> NewExporter(const Config& config, const std::string& bucket,
                                      const std::string& foldering, const std::string& authorName,
                                      int64_t siteIndex = 0);
