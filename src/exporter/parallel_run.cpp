// The parallel site run: related lists and the index list are computed on
// the calling thread first; then contiguous batches run on worker threads,
// each recording what became of its articles' pages in its own range of one
// list, which the calling thread reads once every worker has ended.
#include <deque>
#include <exception>
#include <optional>
#include <thread>

#include "base/console.h"
#include "base/failure_count.h"
#include "base/interrupt.h"
#include "base/seams.h"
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
  ~JoinedThreads() { joinAll(); }
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;

  void add(std::thread thread) { threads_.push_back(std::move(thread)); }
  void joinAll() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::vector<std::thread> threads_;
};

// Starts `body` on a thread kept in `threads`; false when none could start.
template <class Body>
bool startInto(JoinedThreads& threads, std::string_view kind, Body& body) {
  Result<std::thread> thread = startThread(kind, body);
  if (!thread) return false;
  threads.add(std::move(*thread));
  return true;
}

}  // namespace

void SiteExporter::runParallel(std::span<const SnippetArticle> articles) {
  const int64_t n = static_cast<int64_t>(articles.size());
  const int64_t workerCount = std::min<int64_t>(config_.WorkerCount, n);
  writeStdout("  Parallel mode: " + std::to_string(workerCount) + " workers for " +
              std::to_string(n) + " articles\n");

  // Computed before any worker starts, so workers share no changing state.
  const RelatedLists relatedMap = preComputeRelated(articles, seed_, siteIndex_);
  std::vector<ArticleMeta> firstArticles = preComputeFirstArticles(articles);
  const std::vector<ArticleMeta> metas = articleMetasOf(articles);

  const int64_t batchSize = (n + workerCount - 1) / workerCount;
  const int64_t actualWorkers = (n + batchSize - 1) / batchSize;

  // What became of every article's page, each worker writing its own
  // range; read only once every worker has ended.
  std::vector<PageOutcome> outcomes(static_cast<size_t>(n));
  // Every worker's memory, owned here and lent to that worker alone. Made
  // before any thread starts and never moved while they run.
  std::deque<WorkerRoom> rooms(static_cast<size_t>(actualWorkers));
  {
    // Joined when the block ends, however it is left: the threads work on
    // the run's own data.
    JoinedThreads threads;
    for (int64_t i = 0; i < workerCount; ++i) {
      const int64_t start = i * batchSize;
      if (start >= n) break;
      const int64_t end = std::min(start + batchSize, n);
      const auto first = static_cast<size_t>(start);
      const auto count = static_cast<size_t>(end - start);
      std::span<const SnippetArticle> batch = articles.subspan(first, count);
      // The worker's own related lists and outcomes: views of its range,
      // which nobody else touches while workers run.
      const RelatedLists::View batchRelated = relatedMap.view(first, count);
      std::span<PageOutcome> batchOutcomes = std::span(outcomes).subspan(first, count);
      WorkerRoom& room = rooms[static_cast<size_t>(i)];
      auto work = [this, i, first, batch, batchRelated, &metas, batchOutcomes, &room] {
        processBatch(i, first, batch, batchRelated, metas, batchOutcomes, room);
      };
      // No thread to be had: the batch still gets done, here.
      if (!startInto(threads, "worker", work)) work();
    }
  }

  // In article order, whichever worker finished first.
  std::vector<std::string> allSitemapEntries;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i].error.empty()) {
      writeStdout("  Worker error: " + outcomes[i].error + "\n");
      countFailure(Failure::kPage);
    } else if (outcomes[i].rendered) {
      allSitemapEntries.push_back(pageURL(articles[i].Slug));
    }
  }
  // A stop asked for: the pages written are whole, and the sitemap and the
  // index of the site wait for a run that completes.
  if (interrupt::requested()) return;
  if (!allSitemapEntries.empty() && config_.Export.GenerateSitemap) {
    writeSitemap(inFolder(exportPath_, "sitemap.xml"), allSitemapEntries);
  }
  firstArticles_ = std::move(firstArticles);
  RenderRoom indexRoom;
  generateIndex(indexRoom);

  writeStdout("  Parallel export completed: " + std::to_string(n) + " articles with " +
              std::to_string(actualWorkers) + " workers\n");
  writeStdout("Export completed for bucket: " + bucket_ + " (" + foldering_ + ")\n");
}

void SiteExporter::processBatch(int64_t workerID, size_t first,
                                std::span<const SnippetArticle> batch,
                                RelatedLists::View relatedMap, std::span<const ArticleMeta> metas,
                                std::span<PageOutcome> outcomes, WorkerRoom& room) const {
  // Looked up once for the whole batch.
  const std::string headerInject = generateHeaderInjection();
  const std::string_view footerInject = injectFile("footer");
  const std::string_view adsInject = injectFile("adsinarticle");

  for (size_t i = 0; i < batch.size(); ++i) {
    // A stop asked for ends the batch between pages.
    if (interrupt::requested()) return;
    const SnippetArticle& article = batch[i];
    prefetchAhead(batch, i + 1);
    // Every article gets its outcome, whatever goes wrong with it: an error
    // of its own, even if memory runs out or something throws that is not
    // a std::exception.
    std::optional<std::string> failure;
    Result<std::string> page = fail("");
    try {
      copyRelated(metas, i < relatedMap.size() ? relatedMap[i] : std::span<const size_t>(),
                  room.related);
      seams::reached("page-render");
      page = buildArticlePage(article, first + i, room.related, headerInject, footerInject,
                              adsInject, room);
    } catch (...) {
      failure = "error rendering template: " + exceptionText(std::current_exception());
    }
    if (!failure && !page) failure = std::move(page.error().message);
    if (!failure) {
      try {
        writeArticlePage(article.Slug, *page, room);
      } catch (...) {
        failure = "error writing page: " + exceptionText(std::current_exception());
      }
      SiteEngine::RecyclePage(std::move(*page));
    }
    if (failure) {
      outcomes[i].error = "worker " + std::to_string(workerID) + ": error rendering " +
                          article.Slug + ": " + *failure;
      continue;
    }
    // Listed even when the page file could not be created.
    outcomes[i].rendered = true;
  }
}
