// Streams every article of a data folder through the article queue, the way
// the export run consumes it, and prints how fast the rows arrived.
//
//   stream_bench <data-folder> <batch-size> [repeat]
//
// Prints "stream: <rows> rows in <seconds> s (<rows/s> rows/s)" for the best
// of `repeat` runs (default 1), and the same figures on a last line
// "rows=<rows> seconds=<seconds>" for scripts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/project_path.h"
#include "database/stream.h"

namespace {

struct Run {
  long long rows = 0;
  double seconds = 0;
  size_t bytes = 0;  // text kept, so that nothing can be optimised away
};

Run streamOnce(const std::string& folder, int64_t batchSize) {
  const auto start = std::chrono::steady_clock::now();
  ArticleQueue queue(static_cast<size_t>(batchSize));
  ResultChannel results;
  std::thread producer([&] { streamSnippetArticles(folder, batchSize, queue, results); });
  Run run;
  while (std::optional<SnippetArticle> article = queue.take()) {
    ++run.rows;
    run.bytes += article->Slug.size() + article->Snippet.Description.size() +
                 article->Images.size() + article->CreatedAt.size();
  }
  Status status = results.take();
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
  std::printf("stream: %lld rows in %.3f s (%.0f rows/s, %zu bytes seen)\n", best.rows,
              best.seconds, best.rows / best.seconds, best.bytes);
  std::printf("rows=%lld seconds=%.6f\n", best.rows, best.seconds);
  return 0;
}
