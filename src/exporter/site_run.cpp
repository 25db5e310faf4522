// The pages of a site, its sitemap and its index: one pipeline for any
// number of workers. The index list and every article's ArticleMeta are
// computed on the calling thread first, and each page's related list from
// its place in the chunk alone, so that workers share no changing state;
// each worker renders a contiguous batch of pages.
// With one worker (a sequential run) the calling thread renders and a
// writer thread writes each page, its warnings and its sitemap entry in
// article order, so rendering overlaps the file system's work and the
// sitemap is written as the pages go. With several, each worker writes its
// own pages and records what became of each; the calling thread then tells
// the errors and writes the sitemap, both in article order.
#include <deque>
#include <exception>
#include <optional>
#include <thread>

#include "base/console.h"
#include "base/interrupt.h"
#include "base/seams.h"
#include "base/serial_executor.h"
#include "base/thread_start.h"
#include "exporter/file_output.h"
#include "exporter/page_failure.h"
#include "exporter/related.h"
#include "exporter/site_exporter.h"
#include "records/article_prefetch.h"
#include "site/site_engine.h"

namespace {

// The threads of a run, joined however the run is left: they work on the
// run's own data.
class JoinedThreads {
 public:
  JoinedThreads() = default;
  ~JoinedThreads() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;

  void add(std::thread thread) { threads_.push_back(std::move(thread)); }

 private:
  std::vector<std::thread> threads_;
};

// What became of one article's page in a parallel run: rendered (its URL
// goes into the sitemap, even if the file could not be created), or failed
// with the text of its worker error line.
struct PageOutcome {
  bool rendered = false;
  std::string error;
};

void appendProduced(ProducedFiles& into, ProducedFiles& from) {
  into.insert(into.end(), std::make_move_iterator(from.begin()),
              std::make_move_iterator(from.end()));
  from.clear();
}

}  // namespace

void SiteExporter::runPages(std::span<const SnippetArticle> articles, int64_t workerCount,
                            SiteReport& report) {
  const int64_t n = static_cast<int64_t>(articles.size());
  if (workerCount > 1) {
    writeStdout("  Parallel mode: " + std::to_string(workerCount) + " workers for " +
                std::to_string(n) + " articles\n");
  }
  // An empty chunk has no pages, no sitemap and no index.
  if (n > 0) {
    firstArticles_ = preComputeFirstArticles(articles);
    if (workerCount > 1) {
      runParallel(articles, workerCount, report);
    } else {
      runSequential(articles, report);
    }
    // A stop asked for: every page is whole or not begun, and the sitemap
    // and the index wait for a run that completes.
    if (interrupt::requested()) return;
    RenderRoom indexRoom;
    // Written whatever export.generate_index says.
    generateIndex(indexRoom, report);
  }
  finishSiteFiles(articles, report);
  if (workerCount > 1) {
    const int64_t batchSize = (n + workerCount - 1) / workerCount;
    writeStdout("  Parallel export completed: " + std::to_string(n) + " articles with " +
                std::to_string((n + batchSize - 1) / batchSize) + " workers\n");
  }
  writeStdout("Export completed for bucket: " + bucket_ + " (" + foldering_ + ")\n");
}

template <class Deliver>
void SiteExporter::renderBatch(std::span<const SnippetArticle> chunk, size_t first, size_t count,
                               WorkerRoom& room, Deliver deliver) const {
  const std::span<const SnippetArticle> batch = chunk.subspan(first, count);
  room.window.reset(chunk, first);
  // Looked up once for the whole batch.
  const std::string_view footerInject = injectFile("footer");
  const std::string_view adsInject = injectFile("adsinarticle");
  if (!batch.empty()) prefetchArticleHeaders(batch[0]);
  for (size_t i = 0; i < batch.size(); ++i) {
    // A stop asked for ends the batch between pages.
    if (interrupt::requested()) return;
    const SnippetArticle& article = batch[i];
    prefetchAhead(batch, i + 1);
    Result<std::string> page = fail("");
    try {
      room.window.advanceTo(first + i);
      relatedPositions(seed_, siteIndex_, first + i, room.picks);
      copyRelated(room.window, room.picks, room.related);
      seams::reached("page-render");
      page = buildArticlePage(article, first + i, room.related, headerInjection_, footerInject,
                              adsInject, room);
    } catch (...) {
      // Whatever went wrong, even memory running out or something thrown
      // that is not a std::exception, it fails this page alone.
      page = fail("error rendering template: " + exceptionText(std::current_exception()));
    }
    deliver(i, article, std::move(page));
  }
}

void SiteExporter::runSequential(std::span<const SnippetArticle> articles, SiteReport& report) {
  // Opened before any page, so that its warning comes first; entries are
  // added as the pages are written, so its memory does not grow with them.
  std::unique_ptr<SitemapFile> sitemap = initSitemap(report);
  // The memory this thread builds pages with, and that of the thread that
  // writes them; declared first, so that both outlive the writer.
  WorkerRoom room;
  WorkerRoom writerRoom;
  {
    SerialExecutor writer(kPagesAhead);
    SitemapFile* sitemapWriter = sitemap.get();
    renderBatch(articles, 0, articles.size(), room,
                [&](size_t, const SnippetArticle& row, Result<std::string> page) {
                  if (!page) {
                    // Printed by the writer, after the warnings of the pages
                    // before it.
                    writer.post([line = "Warning: error rendering " + row.Slug + ": " +
                                        page.error().message + "\n",
                                 &writerRoom] {
                      writeStdout(line);
                      ++writerRoom.report.pagesFailed;
                    });
                    return;
                  }
                  // The chunk's articles outlive the writer, which is finished
                  // before the run returns: the task reads the slug where it
                  // lies.
                  writer.post([this, &row, content = std::move(*page), sitemapWriter,
                               &writerRoom]() mutable {
                    if (!interrupt::requested()) {
                      writePage(row.Slug, content, sitemapWriter, writerRoom);
                    }
                    SiteEngine::RecyclePage(std::move(content));
                  });
                });
    // The pages waiting are written, or skipped once a stop is asked for.
    writer.finish();
  }
  report += room.report;
  report += writerRoom.report;
  appendProduced(produced_, writerRoom.produced);
  // Unfinished, a sitemap is dropped, which leaves the one before it.
  if (interrupt::requested() || !sitemap) return;
  if (!sitemap->finish()) ++report.otherFilesFailed;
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
    ++room.report.pagesFailed;
  }
}

void SiteExporter::runParallel(std::span<const SnippetArticle> articles, int64_t workerCount,
                               SiteReport& report) {
  const size_t n = articles.size();
  const size_t batchSize = (n + static_cast<size_t>(workerCount) - 1) / workerCount;
  // What became of every article's page, each worker writing its own
  // range; read only once every worker has ended.
  std::vector<PageOutcome> outcomes(n);
  // Every worker's memory, owned here and lent to that worker alone. Made
  // before any thread starts and never moved while they run.
  std::deque<WorkerRoom> rooms((n + batchSize - 1) / batchSize);
  {
    JoinedThreads threads;
    for (size_t i = 0; i < rooms.size(); ++i) {
      const size_t first = i * batchSize;
      const size_t count = std::min(batchSize, n - first);
      auto work = [this, i, first, count, articles,
                   batchOutcomes = std::span(outcomes).subspan(first, count), &room = rooms[i]] {
        renderBatch(
            articles, first, count, room,
            [&](size_t j, const SnippetArticle& article, Result<std::string> page) {
              std::optional<std::string> failure;
              if (!page) failure = std::move(page.error().message);
              if (!failure) {
                try {
                  writeArticlePage(article.Slug, *page, room);
                } catch (...) {
                  failure = "error writing page: " + exceptionText(std::current_exception());
                }
                SiteEngine::RecyclePage(std::move(*page));
              }
              if (failure) {
                batchOutcomes[j].error = "worker " + std::to_string(i) + ": error rendering " +
                                         article.Slug + ": " + *failure;
              } else {
                batchOutcomes[j].rendered = true;
              }
            });
      };
      // No thread to be had: the batch still gets done, here.
      Result<std::thread> thread = startThread("worker", work);
      if (thread) {
        threads.add(std::move(*thread));
      } else {
        work();
      }
    }
  }
  for (WorkerRoom& room : rooms) {
    report += room.report;
    appendProduced(produced_, room.produced);
  }

  // In article order, whichever worker finished first.
  std::vector<std::string> allSitemapEntries;
  for (size_t i = 0; i < n; ++i) {
    if (!outcomes[i].error.empty()) {
      writeStdout("  Worker error: " + outcomes[i].error + "\n");
      ++report.pagesFailed;
    } else if (outcomes[i].rendered) {
      allSitemapEntries.push_back(pageURL(articles[i].Slug));
    }
  }
  if (interrupt::requested()) return;
  // Only a site with pages gets a sitemap.
  if (!allSitemapEntries.empty() && config_.Export.GenerateSitemap) {
    if (!writeSitemap(inFolder(exportPath_, "sitemap.xml"), allSitemapEntries,
                      siteFiles_ ? &*siteFiles_ : nullptr, &produced_)) {
      ++report.otherFilesFailed;
    }
  }
}

std::unique_ptr<SitemapFile> SiteExporter::initSitemap(SiteReport& report) {
  // Sitemaps off: sitemap.xml is neither created nor touched.
  if (!config_.Export.GenerateSitemap) return nullptr;
  std::unique_ptr<SitemapFile> sitemap = SitemapFile::create(inFolder(exportPath_, "sitemap.xml"));
  if (!sitemap) ++report.otherFilesFailed;
  if (sitemap && siteFiles_) sitemap->track(&*siteFiles_, &produced_);
  return sitemap;
}
