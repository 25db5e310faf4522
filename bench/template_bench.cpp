// Rendering speed: a realistic article page, and a template that is mostly
// text (output throughput).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "site/site_engine.h"
#include "site/site_functions.h"
#include "template/template_set.h"

namespace {

// Mixes the constructs a real page uses: fields, with, if and else, ranges with and without
// variables, and function calls, some nested. The {{- markers strip the whitespace before them, so
// indentation around the blocks does not reach the output. With the fixture's data the body comes
// from renderCompleteArticle, not from the .ContentBody branch.
const char* kArticleTemplate = R"(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>{{.Title}} - {{.SiteName}}</title>
  <meta name="description" content="{{htmlEscape .Description}}">
  <meta name="author" content="{{.AuthorName}}">
  <link rel="canonical" href="{{.Canonical}}">
  <meta property="og:type" content="article">
  <meta property="og:title" content="{{htmlEscape .Title}}">
  <meta property="og:description" content="{{htmlEscape .Description}}">
  <meta property="og:url" content="{{.Canonical}}">
  {{- with .MainImage}}
  <meta property="og:image" content="{{.ImageURL}}">
  {{- end}}
  <meta name="twitter:card" content="summary_large_image">
  {{.InjectHeader}}
  <script type="application/ld+json">{{.Schema}}</script>
  <style>body{font-family:sans-serif;margin:0;padding:0}.wrap{max-width:860px;margin:0 auto}</style>
</head>
<body>
  <header class="site-header"><a href="index.html">{{.SiteName}}</a></header>
  <main class="wrap">
    <article>
      <h1 class="title">{{.Title}}</h1>
      <p class="meta">By {{.AuthorName}} &middot; <time datetime="{{.CreatedAt}}">{{.Date}}</time></p>
      {{- if .MainImage}}
      <figure class="hero"><img src="{{.MainImage.ImageURL}}" alt="{{htmlEscape .MainImage.Title}}"></figure>
      {{- end}}
      <div class="content">
        {{if .HasAIBlocks}}{{renderCompleteArticle .AIBlocks .Images .InjectAds "modern"}}{{else}}{{.ContentBody}}{{end}}
      </div>
      {{- if .AdditionalImages}}
      <section class="gallery">
        {{- range $i, $img := .AdditionalImages}}
        <div class="gallery-item item-{{$i}}">{{renderImageWithCaption $img "modern"}}</div>
        {{- end}}
      </section>
      {{- end}}
    </article>
    {{- if .HasRelated}}
    <aside class="related">
      <h2>Related ideas</h2>
      <ul>
        {{- range truncateArticles .RelatedArticles 10}}
        <li><a href="{{.Slug}}.html" title="{{htmlEscape .Keyword}}">{{.Title}}</a></li>
        {{- end}}
      </ul>
    </aside>
    {{- end}}
  </main>
  <footer class="site-footer">
    <p>&copy; {{.SiteName}} &middot; {{len .RelatedArticles}} related &middot; {{add (len .Images) 0}} images</p>
    {{.InjectFooter}}
  </footer>
</body>
</html>
)";

// Owns the page's data and the ArticleData that refers to it. data.MainImage and
// data.AdditionalImages point into images, so images must not grow or be replaced after
// construction. A default copy would still point into the fixture it was copied from, so build
// each one in place.
struct ArticleFixture {
  std::vector<Image> images;
  std::vector<ArticleMeta> related;
  std::vector<std::string> blocks;
  std::string header, footer;
  ArticleData data;

  ArticleFixture() {
    for (int i = 0; i < 6; ++i) {
      images.push_back({"https://objects.example.com/garden-bucket/images/garden-idea-" +
                            std::to_string(i) + ".jpg",
                        "Garden idea number " + std::to_string(i) + " with stone path"});
    }
    // Ten entries, the same number that the template passes to truncateArticles.
    for (int i = 0; i < 10; ++i) {
      related.push_back({"related-garden-idea-" + std::to_string(i),
                         "Related Garden Idea " + std::to_string(i),
                         "Garden Idea " + std::to_string(i)});
    }
    std::string body;
    // Gives 25 identical paragraphs with a heading after every fourth: i = 3, 7, 11, 15, 19 and
    // 23, so 6 headings. All of it goes into blocks as a single entry.
    for (int i = 0; i < 25; ++i) {
      body +=
          "<p>A small garden can hold more than it seems: raised beds along the fence, a narrow "
          "path of flat stones and climbing plants on a trellis make the space feel larger.</p>";
      if (i % 4 == 3) body += "<h2>Garden Idea " + std::to_string(i) + "</h2>";
    }
    blocks.push_back(body);
    header =
        "<script async src=\"https://objects.example.com/garden-bucket/ars.js\"></script>"
        "<script src=\"https://objects.example.com/garden-bucket/head1.js\"></script>"
        "<script src=\"https://objects.example.com/garden-bucket/head2.js\"></script>";
    footer = "<div class=\"footer-snippet\">Thanks for reading.</div>";
    data.Title = "Small Garden Ideas For Narrow Spaces";
    data.Description = "Explore Small Garden Ideas For Narrow Spaces ideas and inspiration.";
    data.Canonical = "https://objects.example.com/garden-bucket/small-garden-ideas.html";
    // Reads images[0], so images must be filled before this.
    data.Schema =
        "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":\"Small "
        "Garden Ideas\",\"image\":\"" +
        images[0].ImageURL +
        "\",\"datePublished\":\"2024-03-05 14:07:09\",\"author\":{\"@type\":\"Person\","
        "\"name\":\"Ann\"}}";
    data.SiteName = "Ann Ideas";
    data.AuthorName = "Ann";
    data.Date = "Mar 05, 2024";
    data.CreatedAt = "2024-03-05 14:07:09";
    data.AIBlocks = blocks;
    data.Images = images;
    data.RelatedArticles = related;
    // The template reads InjectHeader and InjectFooter; the same texts are also stored under
    // HeaderInject and FooterInject below.
    data.InjectHeader = header;
    data.InjectFooter = footer;
    data.HasAIBlocks = true;
    data.HasRelated = true;
    // Taken only after the last push_back, because a growing vector moves its elements and would
    // leave this pointer and the span below dangling. The first image is the main one and the
    // other five form the gallery.
    data.MainImage = &images[0];
    data.AdditionalImages = std::span<const Image>(images).subspan(1);
    data.HeaderInject = header;
    data.FooterInject = footer;
  }
};

// Parses text into a new set under the given name and returns an engine that holds the set, or
// null if the text does not parse. The set receives the site functions before parsing, and Render
// must later be called with the same name.
std::unique_ptr<SiteEngine> engineFor(const std::string& name, const std::string& text) {
  auto set = std::make_shared<tmpl::TemplateSet>(siteFunctions());
  if (!tmpl::parseTemplateText(*set, name, text)) return nullptr;
  return std::make_unique<SiteEngine>(std::make_unique<TemplateEngine>(std::move(set)));
}

void BM_RenderArticlePage(benchmark::State& state) {
  ArticleFixture fixture;
  // Parsing happens once, before the loop, so only rendering is timed.
  auto engine = engineFor("article.gohtml", kArticleTemplate);
  if (!engine) {
    state.SkipWithError("template did not parse");
    return;
  }
  // One thread's room, reused from page to page as a site run does.
  RenderRoom room;
  size_t bytes = 0;
  for (auto _ : state) {
    // The page is created and destroyed in every round, so the cost of its own storage counts,
    // while the room carries over.
    auto page = engine->Render("article.gohtml", fixture.data, room);
    bytes += page->size();
    benchmark::DoNotOptimize(page);
  }
  // Throughput counts the bytes of finished pages, not the size of the template.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["page_bytes"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderArticlePage);

void BM_RenderMostlyText(benchmark::State& state) {
  std::string paragraph(2000, 'x');
  // Puts a line break at index 79, 159 and so on up to 1999, which makes 25 lines of 80 bytes, the
  // last one ending in a break.
  for (size_t i = 79; i < paragraph.size(); i += 80) paragraph[i] = '\n';
  std::string text;
  // Each of the 32 parts has 2009 literal bytes and one field. With the fixture's 36-byte title a
  // part renders to 2045 bytes and the page to 65440, so copying text outweighs evaluating fields.
  for (int i = 0; i < 32; ++i) text += paragraph + "<h2>{{.Title}}</h2>";
  // This template reads only Title; the rest of the fixture is built but not used in the output.
  ArticleFixture fixture;
  auto engine = engineFor("text.gohtml", text);
  RenderRoom room;
  size_t bytes = 0;
  for (auto _ : state) {
    auto page = engine->Render("text.gohtml", fixture.data, room);
    bytes += page->size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // A plain counter is printed as given, so this is the average page size, not a rate.
  state.counters["page_bytes"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderMostlyText);

}  // namespace

BENCHMARK_MAIN();
