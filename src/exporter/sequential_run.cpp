// The sequential site run: one article after another, with the sitemap
// written entry by entry. Pages are built on the calling thread and written
// by a second one, in order, so rendering overlaps the file system's work.
#include <exception>

#include "base/console.h"
#include "base/failure_count.h"
#include "base/interrupt.h"
#include "base/seams.h"
#include "base/serial_executor.h"
#include "exporter/file_output.h"
#include "exporter/page_failure.h"
#include "exporter/related.h"
#include "exporter/site_exporter.h"
#include "records/article_prefetch.h"
#include "site/site_engine.h"

void SiteExporter::runSequential(std::span<const SnippetArticle> articles) {
  relatedBuffer_.clear();
  firstArticles_.clear();
  articleCount_ = 0;
  const int64_t splitSize = config_.SplitSize < 1 ? 5000 : config_.SplitSize;

  // The memory this thread builds pages with, and that of the thread that
  // writes them; declared first, so that both outlive the writer.
  WorkerRoom room;
  WorkerRoom writerRoom;
  // A chunk never exceeds the split size, so in practice there is a single
  // split. Were a larger chunk handed in, each further split would start
  // afresh: lists emptied and sitemap.xml opened again (and truncated).
  int64_t currentSplitNum = 0;
  std::unique_ptr<SitemapFile> sitemap;
  std::unique_ptr<SerialExecutor> writer;
  if (!articles.empty()) prefetchArticleHeaders(articles[0]);
  for (size_t i = 0; i < articles.size(); ++i) {
    // A stop asked for ends the run between pages: no further page is
    // built, and the writer writes none that waits.
    if (interrupt::requested()) break;
    const SnippetArticle& row = articles[i];
    prefetchAhead(articles, i + 1);
    const int64_t splitFolderNum = articleCount_ / splitSize + 1;
    ++articleCount_;
    if (splitFolderNum != currentSplitNum) {
      if (currentSplitNum > 0) finishSplit(writer, sitemap);
      relatedBuffer_.clear();
      firstArticles_.clear();
      sitemap = initSitemap();
      writer = std::make_unique<SerialExecutor>(kPagesAhead);
      currentSplitNum = splitFolderNum;
    }
    processArticle(row, sitemap.get(), *writer, room, writerRoom);
  }
  // The pages waiting are written, or skipped once a stop is asked for.
  if (writer) writer->finish();
  if (interrupt::requested()) {
    // Every page is whole or not begun; the sitemap is dropped unfinished,
    // which leaves the one before it in place, and the index and the
    // completion line wait for a run that completes.
    return;
  }
  if (currentSplitNum > 0) {
    finishSplit(writer, sitemap);
    // Written whatever export.generate_index says.
    generateIndex(room.render);
  }
  writeStdout("Export completed for bucket: " + bucket_ + " (" + foldering_ + ")\n");
}

void SiteExporter::finishSplit(std::unique_ptr<SerialExecutor>& writer,
                               std::unique_ptr<SitemapFile>& sitemap) {
  // Every page and its sitemap entry is written before the sitemap closes.
  writer->finish();
  writer.reset();
  if (interrupt::requested()) {
    sitemap.reset();  // unfinished: the old sitemap stays
    return;
  }
  finalizeSitemap(sitemap);
}

void SiteExporter::processArticle(const SnippetArticle& row, SitemapFile* sitemapWriter,
                                  SerialExecutor& writer, WorkerRoom& room,
                                  WorkerRoom& writerRoom) {
  // Once the window is full, its oldest entry leaves it; its strings are
  // filled again for the newest.
  ArticleMeta meta;
  if (relatedBufferMax_ > 0 && relatedBuffer_.size() >= relatedBufferMax_) {
    meta = std::move(relatedBuffer_.front());
    relatedBuffer_.pop_front();
  }
  fillArticleMeta(meta, row);
  if (firstArticles_.size() < kFirstArticlesMax) firstArticles_.push_back(meta);
  relatedBuffer_.push_back(std::move(meta));
  if (relatedBuffer_.size() > relatedBufferMax_) relatedBuffer_.pop_front();
  // Picked after the article joined the window, so it is a candidate too.
  const auto position = static_cast<size_t>(articleCount_ - 1);
  getRelatedArticles(related_, position);

  Result<std::string> page = fail("");
  try {
    seams::reached("page-render");
    page = buildArticlePage(row, position, related_, headerInjection_, injectFile("footer"),
                            injectFile("adsinarticle"), room);
  } catch (...) {
    // Whatever went wrong, it fails this page alone.
    page = fail("error rendering template: " + exceptionText(std::current_exception()));
  }
  if (!page) {
    // The article keeps its place in both lists all the same. Printed by
    // the writer, after the warnings of the pages before it.
    writer.post(
        [line = "Warning: error rendering " + row.Slug + ": " + page.error().message + "\n"] {
          writeStdout(line);
          countFailure(Failure::kPage);
        });
    return;
  }
  // The chunk's articles outlive the writer, which is finished before the
  // run returns: the task reads the slug where it lies.
  writer.post([this, &row, content = std::move(*page), sitemapWriter, &writerRoom]() mutable {
    if (!interrupt::requested()) writePage(row.Slug, content, sitemapWriter, writerRoom);
    SiteEngine::RecyclePage(std::move(content));
  });
}

void SiteExporter::writePage(const std::string& slug, std::string_view content,
                             SitemapFile* sitemapWriter, WorkerRoom& room) const {
  try {
    writeArticlePage(slug, content, room);
    // Listed even when the page file could not be created.
    if (sitemapWriter != nullptr) {
      room.url.clear();
      appendPageURL(room.url, slug);
      sitemapWriter->add(room.url);
    }
  } catch (...) {
    // Told like a page that failed to render; the pages after it are
    // written all the same.
    writeStdout("Warning: error rendering " + slug +
                ": error writing page: " + exceptionText(std::current_exception()) + "\n");
    countFailure(Failure::kPage);
  }
}

void SiteExporter::getRelatedArticles(std::vector<ArticleMeta>& out, size_t position) {
  // The same draws as the parallel run's for this position.
  RandomStream draws = relatedDraws(seed_, siteIndex_, position);
  pickRelatedPositions(relatedBuffer_.size(), relatedPicks_, draws);
  copyRelated(relatedBuffer_, relatedPicks_, out);
}

std::unique_ptr<SitemapFile> SiteExporter::initSitemap() const {
  // Sitemaps off: sitemap.xml is neither created nor touched.
  if (!config_.Export.GenerateSitemap) return nullptr;
  return SitemapFile::create(inFolder(exportPath_, "sitemap.xml"));
}

void SiteExporter::finalizeSitemap(std::unique_ptr<SitemapFile>& sitemap) {
  if (sitemap) sitemap->finish();
  sitemap.reset();
}
