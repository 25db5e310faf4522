// What the manifest costs per page: the content hash of a page's bytes
// (every page of an export that keeps a manifest), and the unchanged check
// of a re-export (the hash, then one status query of the page on disk).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/platform.h"
#include "exporter/content_hash.h"

namespace {

// About the size of the export benchmark's pages.
std::string page(size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; text.size() < size; ++i) {
    text += "<p>Paragraph " + std::to_string(i) + " of an article about interior design.</p>\n";
  }
  text.resize(size);
  return text;
}

void BM_DigestOfPage(benchmark::State& state) {
  const std::string content = page(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(digestOf(content));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DigestOfPage)->Arg(4 << 10)->Arg(18 << 10)->Arg(64 << 10);

void BM_StampOfPage(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "snipsite-manifest-bench.html";
  std::ofstream(path) << page(18 << 10);
  const std::string name = path.string();
  for (auto _ : state) benchmark::DoNotOptimize(platform::pathStamp(name));
  std::filesystem::remove(path);
}
BENCHMARK(BM_StampOfPage);

}  // namespace

BENCHMARK_MAIN();
