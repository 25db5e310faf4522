// Streams every article of a data folder through the article queue and
// prints how fast the rows arrived.
//
//   stream_bench <data-folder> <batch-size> [repeat] [chunk|drop] [decoders]
//
// The consumer either collects the articles into chunks of 5000 and hands
// each full chunk back to the stream's pool, as the export run does without
// the export ("chunk", the default), or hands each article back as it
// arrives ("drop"). `decoders` is the number of decoder threads; without
// it, the stream decides from the machine as the program does.
// Prints a line for people and, last, one for scripts:
// "rows=<rows> seconds=<s> producer_cpu=<s> process_cpu=<s> bytes=<n>",
// best of `repeat`.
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

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Run {
  long long rows = 0;
  double seconds = 0;
  double producerCpu = 0;  // processor time of each thread, which a busy
  double consumerCpu = 0;  // machine inflates less than elapsed time
  double processCpu = 0;   // of every thread, decoders included
  size_t bytes = 0;        // of what was received, so that nothing is optimised away
};

Run streamOnce(const std::string& folder, int64_t batchSize, bool keepChunks, int decoders) {
  const auto start = std::chrono::steady_clock::now();
  const double processStart = processCpuSeconds();
  ArticleQueue queue(static_cast<size_t>(batchSize));
  ResultChannel results;
  ArticlePool pool(kSplitSize);
  Run run;
  const double consumerStart = threadCpuSeconds();
  std::thread producer([&] {
    const double producerStart = threadCpuSeconds();
    streamSnippetArticles(folder, batchSize, queue, results, &pool, {}, decoders);
    run.producerCpu = threadCpuSeconds() - producerStart;
  });
  std::vector<SnippetArticle> chunk;
  chunk.reserve(kSplitSize);
  while (std::optional<SnippetArticle> article = queue.take()) {
    ++run.rows;
    run.bytes += article->Slug.size() + article->Snippet.Description.size() +
                 article->Images.size() + article->CreatedAt.size();
    if (!keepChunks) {
      pool.giveBack(std::move(*article));
      continue;
    }
    chunk.push_back(std::move(*article));
    if (chunk.size() == kSplitSize) {
      pool.giveBack(chunk);
      chunk.reserve(kSplitSize);
    }
  }
  Status status = results.take();
  run.consumerCpu = threadCpuSeconds() - consumerStart;
  producer.join();
  run.processCpu = processCpuSeconds() - processStart;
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
    std::fprintf(stderr,
                 "usage: stream_bench <data-folder> <batch-size> [repeat] [chunk|drop] "
                 "[decoders]\n");
    return 2;
  }
  // An empty root leaves the folder as given.
  setProjectRoot("");
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
  const bool keepChunks = argc <= 4 || std::string(argv[4]) != "drop";
  const int decoders = argc > 5 ? std::atoi(argv[5]) : kDecodersByMachine;
  Run best;
  for (int i = 0; i < repeat; ++i) {
    Run run = streamOnce(argv[1], std::atoll(argv[2]), keepChunks, decoders);
    if (i == 0 || run.seconds < best.seconds) best = run;
  }
  std::printf(
      "stream: %lld rows in %.3f s (%.0f rows/s); processor time: producer %.3f s, consumer "
      "%.3f s, process %.3f s\n",
      best.rows, best.seconds, best.rows / best.seconds, best.producerCpu, best.consumerCpu,
      best.processCpu);
  std::printf("rows=%lld seconds=%.6f producer_cpu=%.6f process_cpu=%.6f bytes=%zu\n", best.rows,
              best.seconds, best.producerCpu, best.processCpu, best.bytes);
  return 0;
}
