// The parallel site run: related lists and the index list are computed on
// the calling thread first; then contiguous batches run on worker threads,
// whose page URLs and errors come back through two queues.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/console.h"
#include "base/failure_count.h"
#include "exporter/file_output.h"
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

  // Room for one item per article: no worker ever waits on a full queue.
  WaitGroup wg;
  BoundedQueue<std::string> sitemapChan(static_cast<size_t>(n));
  BoundedQueue<Error> errChan(static_cast<size_t>(n));
  const int64_t batchSize = (n + workerCount - 1) / workerCount;

  std::vector<std::thread> threads;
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
    wg.add(1);
    auto work = [this, i, batch, batchRelated, &metas, &sitemapChan, &errChan, &wg] {
      DoneOnExit done(wg);
      processBatch(i, batch, batchRelated, metas, sitemapChan, errChan);
    };
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      work();  // no thread to be had: the batch still gets done, here
    }
  }

  std::thread closer([&] {
    wg.wait();
    sitemapChan.close();
    errChan.close();
  });
  std::vector<std::string> allSitemapEntries;
  std::vector<Error> workerErrors;
  std::thread sitemapCollector([&] {
    while (auto url = sitemapChan.take()) allSitemapEntries.push_back(std::move(*url));
  });
  std::thread errorCollector([&] {
    while (auto error = errChan.take()) {
      if (!error->message.empty()) workerErrors.push_back(std::move(*error));
    }
  });
  sitemapCollector.join();
  errorCollector.join();
  closer.join();
  for (std::thread& worker : threads) worker.join();

  for (const Error& error : workerErrors) {
    writeStdout("  Worker error: " + error.message + "\n");
    countFailure(Failure::kPage);
  }
  if (!allSitemapEntries.empty() && config_.Export.GenerateSitemap) {
    writeSitemap(inFolder(exportPath_, "sitemap.xml"), allSitemapEntries);
  }
  firstArticles_ = std::move(firstArticles);
  generateIndex();

  const int64_t actualWorkers = (n + batchSize - 1) / batchSize;
  writeStdout("  Parallel export completed: " + std::to_string(n) + " articles with " +
              std::to_string(actualWorkers) + " workers\n");
  writeStdout("Export completed for bucket: " + bucket_ + " (" + foldering_ + ")\n");
}

void SiteExporter::processBatch(int64_t workerID, std::span<const SnippetArticle> batch,
                                RelatedLists::View relatedMap, std::span<const ArticleMeta> metas,
                                BoundedQueue<std::string>& sitemapChan,
                                BoundedQueue<Error>& errChan) const {
  // Looked up once for the whole batch.
  const std::string headerInject = generateHeaderInjection();
  const std::string_view footerInject = injectFile("footer");
  const std::string_view adsInject = injectFile("adsinarticle");

  std::vector<ArticleMeta> related;  // room reused from page to page
  for (size_t i = 0; i < batch.size(); ++i) {
    const SnippetArticle& article = batch[i];
    prefetchAhead(batch, i + 1);
    copyRelated(metas, i < relatedMap.size() ? relatedMap[i] : std::span<const size_t>(), related);
    Result<std::string> page = fail("");
    try {
      page = buildArticlePage(article, related, headerInject, footerInject, adsInject);
    } catch (const std::exception& e) {
      // Every article must yield exactly one item, even if memory runs out.
      page = fail("error rendering template: " + std::string(e.what()));
    }
    if (!page) {
      errChan.put(Error{"worker " + std::to_string(workerID) + ": error rendering " + article.Slug +
                        ": " + page.error().message});
      continue;
    }
    writeArticlePage(article.Slug, *page);
    TemplateEngine::RecyclePage(std::move(*page));
    // Sent even when the page file could not be created.
    sitemapChan.put(pageURL(article.Slug));
  }
}
