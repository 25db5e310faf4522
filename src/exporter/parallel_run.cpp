// The parallel site run: related lists and the index list are computed on
// the calling thread first; then contiguous batches run on worker threads,
// whose page URLs and errors come back through two queues.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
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
#include "template/engine.h"

namespace {

// Counts running workers; wait() returns once the count is back to zero.
class WaitGroup {
 public:
  void add(int64_t delta) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ += delta;
    if (count_ == 0) zero_.notify_all();
  }
  void done() { add(-1); }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    zero_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable zero_;
  int64_t count_ = 0;
};

// Marks one worker done however its body ends.
class DoneOnExit {
 public:
  explicit DoneOnExit(WaitGroup& group) : group_(group) {}
  ~DoneOnExit() { group_.done(); }
  DoneOnExit(const DoneOnExit&) = delete;
  DoneOnExit& operator=(const DoneOnExit&) = delete;

 private:
  WaitGroup& group_;
};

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
  const RelatedLists relatedMap = preComputeRelated(articles);
  std::vector<ArticleMeta> firstArticles = preComputeFirstArticles(articles);
  const std::vector<ArticleMeta> metas = articleMetasOf(articles);

  // Room for one item per article: no worker ever waits on a full queue,
  // so the queues need not be drained while the workers run.
  WaitGroup wg;
  BoundedQueue<std::string> sitemapChan(static_cast<size_t>(n));
  BoundedQueue<Error> errChan(static_cast<size_t>(n));
  const int64_t batchSize = (n + workerCount - 1) / workerCount;
  const int64_t actualWorkers = (n + batchSize - 1) / batchSize;

  // Every worker's memory, owned here and lent to that worker alone. Made
  // before any thread starts and never moved while they run.
  std::deque<WorkerRoom> rooms(static_cast<size_t>(actualWorkers));
  std::vector<std::string> allSitemapEntries;
  std::vector<Error> workerErrors;
  // Declared after everything the threads use, so that they are joined
  // before any of it ends.
  JoinedThreads threads;
  for (int64_t i = 0; i < workerCount; ++i) {
    const int64_t start = i * batchSize;
    if (start >= n) break;
    const int64_t end = std::min(start + batchSize, n);
    const auto first = static_cast<size_t>(start);
    const auto count = static_cast<size_t>(end - start);
    std::span<const SnippetArticle> batch = articles.subspan(first, count);
    // The worker's own related lists: a view of its range, which nobody
    // changes while workers run.
    const RelatedLists::View batchRelated = relatedMap.view(first, count);
    WorkerRoom& room = rooms[static_cast<size_t>(i)];
    wg.add(1);
    auto work = [this, i, batch, batchRelated, &metas, &sitemapChan, &errChan, &wg, &room] {
      DoneOnExit done(wg);
      processBatch(i, batch, batchRelated, metas, sitemapChan, errChan, room);
    };
    // No thread to be had: the batch still gets done, here.
    if (!startInto(threads, "worker", work)) work();
  }

  // The closer and the collectors. Each one that cannot start is done here
  // instead, in the same order: wait for the workers, close the queues,
  // then drain them.
  auto closeWhenDone = [&] {
    wg.wait();
    sitemapChan.close();
    errChan.close();
  };
  auto collectSitemap = [&] {
    while (auto url = sitemapChan.take()) allSitemapEntries.push_back(std::move(*url));
  };
  auto collectErrors = [&] {
    while (auto error = errChan.take()) {
      if (!error->message.empty()) workerErrors.push_back(std::move(*error));
    }
  };
  const bool closerStarted = startInto(threads, "closer", closeWhenDone);
  const bool sitemapCollectorStarted = startInto(threads, "collector", collectSitemap);
  const bool errorCollectorStarted = startInto(threads, "collector", collectErrors);
  if (!closerStarted) closeWhenDone();
  if (!sitemapCollectorStarted) collectSitemap();
  if (!errorCollectorStarted) collectErrors();
  threads.joinAll();

  for (const Error& error : workerErrors) {
    writeStdout("  Worker error: " + error.message + "\n");
    countFailure(Failure::kPage);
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

void SiteExporter::processBatch(int64_t workerID, std::span<const SnippetArticle> batch,
                                RelatedLists::View relatedMap, std::span<const ArticleMeta> metas,
                                BoundedQueue<std::string>& sitemapChan,
                                BoundedQueue<Error>& errChan, WorkerRoom& room) const {
  // Looked up once for the whole batch.
  const std::string headerInject = generateHeaderInjection();
  const std::string_view footerInject = injectFile("footer");
  const std::string_view adsInject = injectFile("adsinarticle");

  for (size_t i = 0; i < batch.size(); ++i) {
    // A stop asked for ends the batch between pages.
    if (interrupt::requested()) return;
    const SnippetArticle& article = batch[i];
    prefetchAhead(batch, i + 1);
    // Every article yields exactly one item, whatever goes wrong with it:
    // an error of its own, even if memory runs out or something throws
    // that is not a std::exception.
    std::optional<std::string> failure;
    Result<std::string> page = fail("");
    try {
      copyRelated(metas, i < relatedMap.size() ? relatedMap[i] : std::span<const size_t>(),
                  room.related);
      seams::reached("page-render");
      page = buildArticlePage(article, room.related, headerInject, footerInject, adsInject, room);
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
      TemplateEngine::RecyclePage(std::move(*page));
    }
    if (failure) {
      errChan.put(Error{"worker " + std::to_string(workerID) + ": error rendering " + article.Slug +
                        ": " + *failure});
      continue;
    }
    // Sent even when the page file could not be created.
    sitemapChan.put(pageURL(article.Slug));
  }
}
