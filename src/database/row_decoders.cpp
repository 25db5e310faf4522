#include "database/row_decoders.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "base/thread_start.h"
#include "records/article_prefetch.h"

RowDecoders::RowDecoders(int count, ArticlePool* pool) : pool_(pool) {
  for (int i = 0; i < count; ++i) {
    // A decoder the system refuses leaves its share to the others; the
    // stream decodes on its own thread when none starts.
    Result<std::thread> thread = startThread("decoder", [this] { decodeLoop(); });
    if (!thread) break;
    threads_.push_back(std::move(*thread));
  }
  // One batch being filled, one being decoded by each decoder and one
  // decoded for each, waiting to be delivered: the reader seldom waits for
  // a decoder, nor a decoder for the reader.
  const size_t batchCount = threads_.empty() ? 0 : 2 * threads_.size() + 1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < batchCount; ++i) {
    batches_.push_back(std::make_unique<RowBatch>());
    empty_.push_back(batches_.back().get());
  }
}

RowDecoders::~RowDecoders() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

RowBatch* RowDecoders::emptyBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (empty_.empty()) return nullptr;
  RowBatch* batch = empty_.back();
  empty_.pop_back();
  return batch;
}

void RowDecoders::handOver(RowBatch* batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch->decoded_ = false;
    waiting_.push_back(batch);
    order_.push_back(batch);
  }
  work_.notify_one();
}

bool RowDecoders::anyHandedOver() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !order_.empty();
}

RowBatch* RowDecoders::takeDecoded(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (order_.empty()) return nullptr;
  if (!order_.front()->decoded_) {
    if (!wait) return nullptr;
    decoded_.wait(lock, [this] { return order_.front()->decoded_; });
  }
  RowBatch* batch = order_.front();
  order_.pop_front();
  return batch;
}

void RowDecoders::giveBack(RowBatch* batch) {
  batch->rows.clear();
  batch->articles.clear();  // moved out: only the list's room is kept
  batch->failure.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  empty_.push_back(batch);
}

void RowDecoders::decodeLoop() {
  // Articles to fill, kept from batch to batch: a dropped row's article is
  // filled again by the next row.
  std::vector<SnippetArticle> spares;
  std::string imagesScratch;
  for (;;) {
    RowBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      batch = waiting_.front();
      waiting_.pop_front();
    }
    try {
      decode(*batch, spares, imagesScratch);
    } catch (const std::exception& e) {
      batch->failure = Error{e.what()};
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->decoded_ = true;
    }
    decoded_.notify_one();
  }
}

void RowDecoders::decode(RowBatch& batch, std::vector<SnippetArticle>& spares,
                         std::string& imagesScratch) {
  const size_t rows = batch.rows.size();
  if (spares.size() < rows) {
    if (pool_ != nullptr) {
      pool_->take(rows - spares.size(), spares);
    } else {
      spares.resize(rows);
    }
  }
  if (!spares.empty()) prefetchArticleRoom(spares.back());
  std::string_view imagesText;
  for (size_t row = 0; row < rows; ++row) {
    SnippetArticle& article = spares.back();
    prefetchArticleListRoom(article);
    batch.rows.decode(row, batch.dateColumns, article, imagesScratch, imagesText);
    if (!decodeJsonColumns(imagesText, article)) continue;
    batch.articles.push_back(std::move(article));
    spares.pop_back();
    if (!spares.empty()) prefetchArticleRoom(spares.back());
  }
}
