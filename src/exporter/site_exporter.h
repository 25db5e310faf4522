// SiteExporter: the state of one site's export, made for one chunk and run
// once. The per-site constants are set by the constructor and only read
// afterwards, so parallel workers share them without a lock; the run state
// is touched only by the thread that called Run.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_queue.h"
#include "base/error.h"
#include "base/serial_executor.h"
#include "exporter/exporter.h"
#include "exporter/related.h"
#include "exporter/sitemap.h"
#include "exporter/worker_room.h"
#include "records/config.h"
#include "site/records.h"
#include "site/site_engine.h"

// Reads footer.php and adsinarticle.php from the inject folder into a map
// keyed "footer" and "adsinarticle"; unreadable files are left out.
std::map<std::string, std::string> loadInjectFiles(const std::string& injectFolder);

// What became of one article's page in a parallel run: rendered (its URL
// goes into the sitemap, even if the file could not be created), or failed
// with the text of its worker error line.
struct PageOutcome {
  bool rendered = false;
  std::string error;
};

class SiteExporter final : public Exporter {
 public:
  SiteExporter(const Config& config, const std::string& bucket, const std::string& foldering,
               const std::string& authorName, int64_t siteIndex = 0);

  void Run(std::span<const SnippetArticle> articles) override;

  // Renders one article's page with the memory of `room`; writes nothing.
  // Its only file-system access is the status query that picks the
  // template.
  // `position` is the article's place in its chunk, which keys its draws.
  Result<std::string> buildArticlePage(const SnippetArticle& article, size_t position,
                                       std::span<const ArticleMeta> relatedArticles,
                                       std::string_view headerInject, std::string_view footerInject,
                                       std::string_view adsInject, WorkerRoom& room) const;

  // The three script elements of every page head.
  std::string generateHeaderInjection() const;

  const std::string& baseURL() const { return baseURL_; }
  const std::string& exportPath() const { return exportPath_; }

 private:
  // Site assets.
  void copyJsFiles() const;
  void generateRobotsTxt() const;

  // Sequential run.
  void runSequential(std::span<const SnippetArticle> articles);
  // Builds the page with `room` (the calling thread's) and posts its
  // writing to `writer`, whose thread writes with `writerRoom`.
  void processArticle(const SnippetArticle& row, SitemapFile* sitemapWriter, SerialExecutor& writer,
                      WorkerRoom& room, WorkerRoom& writerRoom);
  // The writer's part: the page file and its sitemap entry.
  void writePage(const std::string& slug, std::string_view content, SitemapFile* sitemapWriter,
                 WorkerRoom& room) const;
  // Waits for the split's pages, then closes its sitemap.
  static void finishSplit(std::unique_ptr<SerialExecutor>& writer,
                          std::unique_ptr<SitemapFile>& sitemap);
  // The related list of the newest article in relatedBuffer_, into `out`.
  // `position` is the newest article's place in the chunk.
  void getRelatedArticles(std::vector<ArticleMeta>& out, size_t position);
  std::unique_ptr<SitemapFile> initSitemap() const;
  static void finalizeSitemap(std::unique_ptr<SitemapFile>& sitemap);

  // Parallel run.
  void runParallel(std::span<const SnippetArticle> articles);
  // relatedMap holds the batch's lists as positions into `metas`, the
  // ArticleMeta of every article of the chunk.
  // `first` is the chunk position of the batch's first article.
  void processBatch(int64_t workerID, size_t first, std::span<const SnippetArticle> batch,
                    RelatedLists::View relatedMap, std::span<const ArticleMeta> metas,
                    std::span<PageOutcome> outcomes, WorkerRoom& room) const;

  // Shared by both runs.
  void writeArticlePage(const std::string& slug, std::string_view page, WorkerRoom& room) const;
  std::string pageURL(std::string_view slug) const;
  void appendPageURL(std::string& out, std::string_view slug) const;
  std::string_view injectFile(const std::string& key) const;
  // Renders through the engine; fails like any render when none is loaded.
  Result<std::string> render(std::string_view name, const ArticleData& data,
                             RenderRoom& room) const;
  Result<std::string> render(std::string_view name, const IndexData& data, RenderRoom& room) const;
  void generateIndex(RenderRoom& room) const;

  // Pages rendered ahead of the one being written in a sequential run.
  static constexpr size_t kPagesAhead = 64;

  // Per-site constants.
  const Config config_;
  const std::string bucket_;
  const std::string foldering_;
  const std::string authorName_;
  std::string baseURL_;
  std::string siteName_;
  std::string exportPath_;
  std::unique_ptr<SiteEngine> engine_;  // null when loading failed
  std::map<std::string, std::string> injectFiles_;
  const size_t relatedBufferMax_;
  // Every random draw of the site follows from these two.
  const uint64_t seed_;
  const uint64_t siteIndex_;
  // Derived once from the constants above instead of once per page.
  std::string endpoint_;
  std::string headerInjection_;
  std::string styleName_;          // the configured template, or "modern"
  std::string styleTemplateFile_;  // styleName_ + ".gohtml"
  std::string styleTemplatePath_;  // where the status query looks for it

  // Run state.
  std::deque<ArticleMeta> relatedBuffer_;
  std::vector<ArticleMeta> firstArticles_;
  int64_t articleCount_ = 0;
  std::vector<ArticleMeta> related_;  // the current page's list, room reused
  std::vector<size_t> relatedPicks_;  // its positions in relatedBuffer_, room reused
};
