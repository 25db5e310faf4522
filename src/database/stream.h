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
#include "records/article.h"
#include "database/article_pool.h"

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

// Runs on the producer thread. Places one value in errChan, then closes out.
// With a pool, articles are filled from the ones handed back to it.
void streamSnippetArticles(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                           ResultChannel& errChan, ArticlePool* pool = nullptr);
