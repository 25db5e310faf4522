// Exporter: builds one static site from one chunk of articles.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "records/article.h"
#include "records/config.h"

// What a site's export failed to produce, each failure told by its own
// warning line where it happened.
struct SiteReport {
  int64_t pagesFailed = 0;       // article pages not written, or not whole
  int64_t otherFilesFailed = 0;  // the index, the sitemap, robots.txt, script copies
  int64_t siteProblems = 0;      // warnings about the site that name no file of its own

  bool clean() const { return pagesFailed == 0 && otherFilesFailed == 0 && siteProblems == 0; }
  SiteReport& operator+=(const SiteReport& other) {
    pagesFailed += other.pagesFailed;
    otherFilesFailed += other.otherFilesFailed;
    siteProblems += other.siteProblems;
    return *this;
  }
};

class Exporter {
 public:
  virtual ~Exporter() = default;
  // Exports the chunk as a complete site; always returns normally, with
  // what the site failed to produce.
  virtual SiteReport Run(std::span<const SnippetArticle> articles) = 0;
};

// Never fails: problems print warnings and the exporter is returned anyway.
// `siteIndex` is the site's CREATE.csv row (from 0): with random_seed set,
// it and the seed decide every random draw of the site. `sharesFolder`
// tells that another row names the same folder: the files there are not
// this site's alone, so none is removed as stale.
std::unique_ptr<Exporter> NewExporter(const Config& config, const std::string& bucket,
                                      const std::string& foldering, const std::string& authorName,
                                      int64_t siteIndex = 0, bool sharesFolder = false);
