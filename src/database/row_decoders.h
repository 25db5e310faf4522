// Threads that decode the stream's rows beside the thread that reads them.
// The reader copies rows into a batch and hands it over; a decoder turns
// the batch into articles; the reader takes batches back in the order it
// handed them over, so articles leave in stream order whichever decoder
// finished first. A fixed set of batches goes round, which bounds how far
// reading runs ahead of delivery: by every batch at most, decoded or not.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/error.h"
#include "database/article_pool.h"
#include "database/posts_row.h"
#include "database/raw_rows.h"
#include "records/article.h"

struct RowBatch {
  RawRows rows;
  DateColumns dateColumns{};
  uint32_t database = 0;  // the file the rows come from (a batch holds one file's)
  // The rows that have paragraphs, decoded, in row order.
  std::vector<SnippetArticle> articles;
  // Why decoding stopped short (memory ran out): the articles before the
  // row it stopped at are there, the rest are not.
  std::optional<Error> failure;

  // A batch is handed over once it holds this many rows or bytes: enough
  // that handing it over costs little beside decoding it, few enough that
  // the first articles of a run come soon.
  static constexpr size_t kMostRows = 32;
  static constexpr size_t kMostBytes = 128 * 1024;
  bool full() const { return rows.size() >= kMostRows || rows.byteCount() >= kMostBytes; }

 private:
  friend class RowDecoders;
  bool decoded_ = false;
};

class RowDecoders {
 public:
  // Starts `count` decoders, fewer when the system refuses threads. Their
  // articles are filled from the pool when there is one.
  RowDecoders(int count, ArticlePool* pool);
  // Stops the decoders; batches not taken back are dropped.
  ~RowDecoders();
  RowDecoders(const RowDecoders&) = delete;
  RowDecoders& operator=(const RowDecoders&) = delete;

  // The decoders that started; with none, no batch is ever decoded.
  size_t threadCount() const { return threads_.size(); }

  // An empty batch to fill, or nullptr when every batch is handed over.
  RowBatch* emptyBatch();
  void handOver(RowBatch* batch);
  // Whether a batch is handed over and not yet taken back.
  bool anyHandedOver();
  // The earliest batch handed over and not taken back, once it is decoded.
  // Without `wait`, nullptr when it is not decoded yet; nullptr when there
  // is none.
  RowBatch* takeDecoded(bool wait);
  // A batch taken back and done with, to be filled again.
  void giveBack(RowBatch* batch);

 private:
  void decodeLoop();
  void decode(RowBatch& batch, std::vector<SnippetArticle>& spares, std::string& imagesScratch);

  ArticlePool* const pool_;
  std::mutex mutex_;
  std::condition_variable work_;     // a batch to decode, or the stop
  std::condition_variable decoded_;  // a batch decoded
  std::deque<RowBatch*> waiting_;    // handed over, not yet taken by a decoder
  std::deque<RowBatch*> order_;      // handed over, not yet taken back, in order
  std::vector<RowBatch*> empty_;
  std::vector<std::unique_ptr<RowBatch>> batches_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
