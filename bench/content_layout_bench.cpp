// Laying out a typical article body: 8 paragraphs of about 300 bytes,
// 6 images, 6 related keywords and a 200-byte ad block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "site/content_layout.h"

namespace {

// Holds one input set. The four members match the data arguments of appendSnippetContent, in the
// same order.
struct Article {
  std::vector<std::string> paragraphs;
  std::vector<Image> images;
  std::vector<std::string> keywords;
  std::string ad;
};

Article typicalArticle() {
  Article article;
  // The & here and in the image URLs, and the quotes in the image titles, give the layout text
  // with characters that are special in HTML.
  const std::string sentence =
      "Soft morning light falls across the reclaimed oak table, where linen napkins & "
      "hand-thrown ceramics sit beside a jar of wild flowers. ";
  for (int i = 0; i < 8; ++i) {
    std::string paragraph = "  ";
    while (paragraph.size() < 300) paragraph += sentence;
    // The sentence is 134 bytes, so the loop stops at 2 + 3 * 134 = 404 and the cut gives exactly
    // 300. The spaces in front and the " \n" behind leave whitespace at both ends.
    paragraph.resize(300);
    article.paragraphs.push_back(paragraph + " \n");
  }
  for (int i = 0; i < 6; ++i) {
    article.images.push_back(
        {"https://cdn.example.com/uploads/2024/03/rustic-dining-room-" + std::to_string(i) +
             ".jpg?w=1200&q=80",
         "Rustic dining room idea " + std::to_string(i) + " with \"oak\" table"});
  }
  for (int i = 0; i < 6; ++i) {
    article.keywords.push_back("rustic dining room idea number " + std::to_string(i));
  }
  article.ad = "<div class=\"ad-slot\"><ins class=\"adsbygoogle\" style=\"display:block\" ";
  while (article.ad.size() < 194) article.ad += "data-x=\"1\" ";
  // The cut leaves space for the closing 7 bytes, for 201 in all.
  article.ad.resize(194);
  article.ad += "></div>";
  return article;
}

void BM_RenderSnippetContent(benchmark::State& state, const char* style) {
  const Article article = typicalArticle();
  // One thread's room, reused from article to article as a site run does.
  LayoutRoom room;
  size_t bytes = 0;
  for (auto _ : state) {
    // A new string each round, so growing the output is part of the measured time, unlike the
    // reused room.
    std::string body;
    appendSnippetContent(body, article.paragraphs, article.images, article.keywords, article.ad,
                         style, room);
    bytes += body.size();
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["output_bytes"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

// The second argument only labels the result; the third is passed as style.
BENCHMARK_CAPTURE(BM_RenderSnippetContent, modern, "modern");
BENCHMARK_CAPTURE(BM_RenderSnippetContent, cyberpunk, "cyberpunk");

}  // namespace

BENCHMARK_MAIN();
