// SiteExporter: the state of one site's export, made for one chunk and run
// once. The per-site constants are set by the constructor and only read
// afterwards, so parallel workers share them without a lock; the run state
// is touched only by the thread that called Run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/serial_executor.h"
#include "exporter/exporter.h"
#include "exporter/related.h"
#include "exporter/site_files.h"
#include "exporter/sitemap.h"
#include "exporter/worker_room.h"
#include "records/config.h"
#include "site/records.h"
#include "site/site_engine.h"

// Reads footer.php and adsinarticle.php from the inject folder into a map
// keyed "footer" and "adsinarticle"; unreadable files are left out.
std::map<std::string, std::string> loadInjectFiles(const std::string& injectFolder);

class SiteExporter final : public Exporter {
 public:
  SiteExporter(const Config& config, const std::string& bucket, const std::string& foldering,
               const std::string& authorName, int64_t siteIndex = 0, bool sharesFolder = false);

  SiteReport Run(std::span<const SnippetArticle> articles) override;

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
  void copyJsFiles(SiteReport& report);
  void generateRobotsTxt(SiteReport& report);

  // The pages of the chunk, the sitemap and the index, by `workerCount`
  // workers. One worker (a sequential run) renders on the calling thread
  // and hands each page to a writer thread, which writes the pages, their
  // warnings and the sitemap's entries in article order as they come;
  // several each render and write a contiguous batch, and the calling
  // thread tells their errors and writes the sitemap once all are done.
  void runPages(std::span<const SnippetArticle> articles, int64_t workerCount, SiteReport& report);
  void runSequential(std::span<const SnippetArticle> articles, SiteReport& report);
  void runParallel(std::span<const SnippetArticle> articles, int64_t workerCount,
                   SiteReport& report);
  // Renders the `count` pages of the chunk from position `first` on with
  // `room`, and hands each to `deliver` (its place in the batch, the
  // article and the page or why it failed). Stops between pages when a stop
  // is asked for.
  template <class Deliver>
  void renderBatch(std::span<const SnippetArticle> chunk, size_t first, size_t count,
                   WorkerRoom& room, Deliver deliver) const;
  // The writer's part of a sequential run: the page file and its sitemap
  // entry.
  void writePage(const std::string& slug, std::string_view content, SitemapFile* sitemapWriter,
                 WorkerRoom& room) const;
  std::unique_ptr<SitemapFile> initSitemap(SiteReport& report);

  // Writes one page file; a page missing or not whole afterwards (its
  // warning tells why) counts in room.report.
  void writeArticlePage(const std::string& slug, std::string_view page, WorkerRoom& room) const;
  std::string pageURL(std::string_view slug) const;
  void appendPageURL(std::string& out, std::string_view slug) const;
  std::string_view injectFile(const std::string& key) const;
  // Renders through the engine; fails like any render when none is loaded.
  Result<std::string> render(std::string_view name, const ArticleData& data,
                             RenderRoom& room) const;
  Result<std::string> render(std::string_view name, const IndexData& data, RenderRoom& room) const;
  void generateIndex(RenderRoom& room, SiteReport& report);

  // Writes a whole file of the site (a page, the index, robots.txt) with
  // permission `mode`; with the manifest kept, an unchanged file is left
  // alone, and the file's entry goes into `produced`.
  bool writeSiteFile(std::string_view name, const std::string& path, std::string_view content,
                     int mode, ProducedFiles& produced) const;
  // Once every file of a completed run is done: the files kept, the stale
  // files removed when asked, and the new manifest.
  void finishSiteFiles(std::span<const SnippetArticle> articles, SiteReport& report);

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
  // Every random draw of the site follows from these two.
  const uint64_t seed_;
  const uint64_t siteIndex_;
  // Derived once from the constants above instead of once per page.
  std::string endpoint_;
  std::string headerInjection_;
  std::string styleName_;          // the configured template, or "modern"
  std::string styleTemplateFile_;  // styleName_ + ".gohtml"
  std::string styleTemplatePath_;  // where the status query looks for it

  // What construction failed at, told once the site runs.
  SiteReport constructionReport_;
  // Whether another row's site is written into this site's folder.
  const bool sharesFolder_;

  // Run state.
  std::vector<ArticleMeta> firstArticles_;
  // With export.manifest or export.remove_stale: the previous manifest, and
  // the entries of the files the calling thread and every finished thread
  // of the run wrote or left alone.
  std::optional<SiteFiles> siteFiles_;
  ProducedFiles produced_;
};
