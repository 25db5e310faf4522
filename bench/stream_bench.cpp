// Streams every article of a data folder through the article queue, the way
// the export run consumes it, and prints how fast the rows arrived.
//
//   stream_bench <data-folder> <batch-size> [repeat]
//
// Prints "stream: <rows> rows in <seconds> s (<rows/s> rows/s)" for the best
// of `repeat` runs (default 1), and the same figures on a last line
// "rows=<rows> seconds=<seconds>" for scripts.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/project_path.h"
#include "database/stream.h"

namespace {

constexpr size_t kSplitSize = 5000;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Run {
  long long rows = 0;
  double seconds = 0;
  double producerCpu = 0;  // processor time of each thread, which a busy
  double consumerCpu = 0;  // machine inflates less than elapsed time
  size_t bytes = 0;        // of what was received, so that nothing is optimised away
};

Run streamOnce(const std::string& folder, int64_t batchSize) {
  const auto start = std::chrono::steady_clock::now();
  ArticleQueue queue(static_cast<size_t>(batchSize));
  ResultChannel results;
  Run run;
  const double consumerStart = threadCpuSeconds();
  std::thread producer([&] {
    const double producerStart = threadCpuSeconds();
    streamSnippetArticles(folder, batchSize, queue, results);
    run.producerCpu = threadCpuSeconds() - producerStart;
  });
  // The consumer does what the export run does with the articles, less the
  // export: it collects them into chunks of the split size and releases
  // each full chunk.
  std::vector<SnippetArticle> chunk;
  chunk.reserve(kSplitSize);
  while (std::optional<SnippetArticle> article = queue.take()) {
    ++run.rows;
    run.bytes += article->Slug.size() + article->Snippet.Description.size() +
                 article->Images.size() + article->CreatedAt.size();
    chunk.push_back(std::move(*article));
    if (chunk.size() == kSplitSize) {
      std::vector<SnippetArticle>().swap(chunk);
      chunk.reserve(kSplitSize);
    }
  }
  Status status = results.take();
  run.consumerCpu = threadCpuSeconds() - consumerStart;
  producer.join();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!status) {
    std::fprintf(stderr, "stream_bench: %s\n", status.error().message.c_str());
    std::exit(1);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stream_bench <data-folder> <batch-size> [repeat]\n");
    return 2;
  }
  // An empty root leaves the folder as given.
  setProjectRoot("");
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
  Run best;
  for (int i = 0; i < repeat; ++i) {
    Run run = streamOnce(argv[1], std::atoll(argv[2]));
    if (i == 0 || run.seconds < best.seconds) best = run;
  }
  std::printf(
      "stream: %lld rows in %.3f s (%.0f rows/s); processor time: producer %.3f s, consumer "
      "%.3f s\n",
      best.rows, best.seconds, best.rows / best.seconds, best.producerCpu, best.consumerCpu);
  std::printf("rows=%lld seconds=%.6f producer_cpu=%.6f bytes=%zu\n", best.rows, best.seconds,
              best.producerCpu, best.bytes);
  return 0;
}
