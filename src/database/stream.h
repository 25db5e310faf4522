// The article stream: every qualifying row of every database in the data
// folder, in order, put one by one into a bounded queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/bounded_queue.h"
#include "base/error.h"
#include "database/article_pool.h"
#include "records/article.h"

using ArticleQueue = BoundedQueue<SnippetArticle>;

// A one-slot channel: the producer places exactly one value, the consumer
// reads it once after the article queue has been drained.
class ResultChannel {
 public:
  void put(Status status);
  Status take();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Status> value_;
};

// Where a stream begins: at the database file of that name in the data
// folder (the first one when empty), at its first row whose id is at least
// firstId. The files after it follow from their first rows, as always.
struct StreamStart {
  std::string database;
  int64_t firstId = 1;
};

// Decide the number of decoder threads from the processors the process may
// use.
inline constexpr int kDecodersByMachine = -1;

// Runs on the producer thread. Places one value in errChan, then closes out.
// With a pool, articles are filled from the ones handed back to it.
//
// With decoderCount decoders (0: none), rows are decoded on threads of
// their own while the producer reads on, and articles still arrive in
// stream order. The producer reads ahead of the queue by what the decoders
// hold, a few batches of rows, and delivers every row read before its next
// query.
void streamSnippetArticles(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                           ResultChannel& errChan, ArticlePool* pool = nullptr,
                           const StreamStart& start = {}, int decoderCount = kDecodersByMachine);
