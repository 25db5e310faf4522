// Rendering the site's records with a site's engine, from one thread and
// from many.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "site/site_engine.h"
#include "support/project.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

std::string errorOf(const Result<std::unique_ptr<SiteEngine>>& r) {
  return r ? std::string("loaded") : r.error().message;
}

class RenderTest : public ::testing::Test {
 protected:
  void load(std::vector<std::pair<std::string, std::string>> files) {
    for (const auto& [name, text] : files) writeFile(dir_.path() / name, text);
    auto loaded = NewSiteEngine(dir_.path().string());
    ASSERT_TRUE(loaded) << errorOf(loaded);
    engine_ = std::move(*loaded);
  }
  TempDir dir_;
  std::unique_ptr<SiteEngine> engine_;
  RenderRoom room_;  // the test's thread's, as a site run has one per thread
};

TEST_F(RenderTest, RendersArticleAndIndexRecords) {
  load({{"article.gohtml", "<title>{{.Title}}</title>{{.ContentBody}}"},
        {"index.gohtml", "{{.SiteName}}:{{range .Articles}} {{.Slug}}{{end}}"}});
  ArticleData article;
  article.Title = "T";
  article.ContentBody = "<p>b</p>";
  auto page = engine_->Render("article.gohtml", article, room_);
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(*page, "<title>T</title><p>b</p>");

  std::vector<ArticleMeta> articles = {{"a", "A", "a"}, {"b", "B", "b"}};
  IndexData index;
  index.SiteName = "S";
  index.Articles = articles;
  auto indexPage = engine_->Render("index.gohtml", index, room_);
  ASSERT_TRUE(indexPage) << indexPage.error().message;
  EXPECT_EQ(*indexPage, "S: a b");
}

TEST_F(RenderTest, FailuresAreWrappedWithTheTemplateName) {
  load({{"article.gohtml", "ok\n{{.Titel}}"}, {"index.gohtml", "{{.ContentBody}}"}});
  ArticleData article;
  auto page = engine_->Render("article.gohtml", article, room_);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message,
            "error rendering template article.gohtml: article.gohtml:2: can't evaluate field Titel "
            "in type ArticleData");

  // index.gohtml selects a field the index record does not have.
  IndexData index;
  auto indexPage = engine_->Render("index.gohtml", index, room_);
  ASSERT_FALSE(indexPage);
  EXPECT_NE(indexPage.error().message.find("in type IndexData"), std::string::npos);

  for (const char* name : {"missing.gohtml", ""}) {
    auto missing = engine_->Render(name, article, room_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(
        missing.error().message.rfind(std::string("error rendering template ") + name + ": ", 0),
        0u);
  }
}

TEST_F(RenderTest, EmptyOutputAndPagesLargerThanTheBuffer) {
  std::string big(200 * 1024, 'x');
  load({{"empty.gohtml", "{{/* nothing */}}"},
        {"big.gohtml", "{{range .AIBlocks}}{{.}}{{end}}" + big}});
  ArticleData data;
  auto empty = engine_->Render("empty.gohtml", data, room_);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");

  std::vector<std::string> blocks = {std::string(70000, 'a'), std::string(10, 'b')};
  data.AIBlocks = blocks;
  auto page = engine_->Render("big.gohtml", data, room_);
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, blocks[0] + blocks[1] + big);
}

TEST_F(RenderTest, PagesLargerOrSmallerThanTheRoomBeforeThemComeOutWhole) {
  // A page is written into room sized by the pages before it; one that
  // outgrows that room, fills it exactly or needs far less must still be
  // exactly its own bytes.
  load({{"article.gohtml", "<{{range .AIBlocks}}{{.}}{{end}}>"}});
  for (size_t size :
       {100u, 20000u, 16384u, 16385u, 22500u, 22501u, 70000u, 10u, 65536u, 65537u, 3u}) {
    std::vector<std::string> blocks = {std::string(size, 'p'), "q"};
    ArticleData data;
    data.AIBlocks = blocks;
    auto page = engine_->Render("article.gohtml", data, room_);
    ASSERT_TRUE(page) << size;
    EXPECT_EQ(*page, "<" + blocks[0] + "q>") << size;
    SiteEngine::RecyclePage(std::move(*page));
  }
}

TEST_F(RenderTest, PagesHandedBackLeaveNothingOfThemselvesInTheNextPage) {
  load({{"article.gohtml", "<p>{{.Title}}</p>"}});
  // Pages written out are handed back and their room serves later renders,
  // possibly after a failed one: a new page holds its own bytes only.
  SiteEngine::RecyclePage(std::string(5000, 'o'));
  SiteEngine::RecyclePage(std::string(40, 'o'));
  ArticleData data;
  data.Title = "short";
  for (int i = 0; i < 3; ++i) {
    auto page = engine_->Render("article.gohtml", data, room_);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, "<p>short</p>");
    SiteEngine::RecyclePage(std::move(*page));
    ArticleData none;
    EXPECT_FALSE(engine_->Render("missing.gohtml", none, room_));
  }
}

TEST_F(RenderTest, OneRoomRendersEveryPageAsAFreshRoomWould) {
  // A room keeps what a render grew (variables, function text, the writer's
  // buffer, the page size) for the next one. Pages of every kind, small
  // and large, failed or not, in turn with one room: each must come out
  // exactly as it does with a room of its own.
  load({{"vars.gohtml",
         "{{define \"row\"}}{{$x := printf \"%s-%d\" .Slug 7}}[{{$x}}]{{end}}"
         "{{range $i, $a := .RelatedArticles}}{{$s := printf \"%d:%s\" $i $a.Title}}{{$s}}"
         "{{template \"row\" $a}}{{end}}|{{.Title}}"},
        // Prints its blocks as a list first, through the executor's scratch.
        {"big.gohtml", "{{.AIBlocks}}{{range .AIBlocks}}{{.}}{{end}}"},
        {"fails.gohtml", "{{printf \"%s\" .Title}}{{$v := printf \"x%s\" .Title}}{{$v}}{{.Titel}}"},
        // Fails deep down, with thousands of variables on its stack.
        {"deep.gohtml",
         "{{define \"r\"}}{{$a := .}}{{$b := .}}{{template \"r\" .}}{{end}}{{template \"r\" .}}"}});
  struct Step {
    const char* name;
    size_t related;    // entries of RelatedArticles
    size_t blockSize;  // bytes of the first AIBlocks entry
  };
  const Step steps[] = {
      {"vars.gohtml", 3, 0},  {"big.gohtml", 0, 70000}, {"vars.gohtml", 200, 0},
      {"fails.gohtml", 5, 0}, {"vars.gohtml", 1, 0},    {"deep.gohtml", 0, 0},
      {"big.gohtml", 0, 10},  {"vars.gohtml", 0, 0},    {"big.gohtml", 0, 65536},
      {"fails.gohtml", 0, 0}, {"big.gohtml", 0, 3},     {"vars.gohtml", 40, 0},
  };
  auto outcome = [](const Result<std::string>& page) {
    std::string told = page ? "page " : "error ";
    told += page ? *page : page.error().message;
    return told;
  };
  for (int round = 0; round < 2; ++round) {
    for (const Step& step : steps) {
      std::vector<ArticleMeta> related;
      for (size_t i = 0; i < step.related; ++i) {
        std::string slug = "s";
        slug += std::to_string(i);
        related.push_back({slug, std::string(i % 50, 't'), "k"});
      }
      std::vector<std::string> blocks = {std::string(step.blockSize, 'b'), "end"};
      ArticleData data;
      data.Title = "T";
      data.Title += std::to_string(step.related);
      data.RelatedArticles = related;
      data.AIBlocks = blocks;
      RenderRoom fresh;
      const std::string want = outcome(engine_->Render(step.name, data, fresh));
      auto page = engine_->Render(step.name, data, room_);
      EXPECT_EQ(outcome(page), want) << step.name << " " << step.related << " " << step.blockSize;
      if (page) SiteEngine::RecyclePage(std::move(*page));
    }
  }
}

// Many threads share one engine; each renders its own records and must
// get exactly its own page every time.
TEST_F(RenderTest, ConcurrentRendersEachGetTheirOwnPage) {
  load({{"article.gohtml",
         "{{define \"img\"}}<img src=\"{{.ImageURL}}\">{{end}}"
         "<h1>{{.Title | htmlEscape}}</h1>{{range $i, $e := .Images}}{{$i}}{{template \"img\" $e}}"
         "{{end}}{{with .MainImage}}{{renderImageWithCaption . \"bento\"}}{{end}}"
         "{{printf \"%s/%d\" .Canonical (len .RelatedArticles)}}"}});
  constexpr int kThreads = 8;
  constexpr int kRendersPerThread = 200;
  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread renders with a room of its own, as every thread of a
      // site run does, while the others render with theirs.
      RenderRoom room;
      for (int r = 0; r < kRendersPerThread; ++r) {
        std::string id = std::to_string(t) + "-" + std::to_string(r);
        std::vector<Image> images = {{"u" + id, "t" + id}, {"v" + id, "w" + id}};
        std::vector<ArticleMeta> related(static_cast<size_t>(r % 5));
        ArticleData data;
        data.Title = "T<" + id + ">";
        data.Canonical = "c" + id;
        data.Images = images;
        data.MainImage = &images[0];
        data.RelatedArticles = related;
        auto page = engine_->Render("article.gohtml", data, room);
        if (!page) {
          ++failures;
          continue;
        }
        std::string want = "<h1>T&lt;" + id + "&gt;</h1>0<img src=\"u" + id + "\">1<img src=\"v" +
                           id + "\"><figure class=\"my-4\"><img src=\"u" + id + "\" alt=\"t" + id +
                           "\" class=\"w-full rounded-xl shadow-sm\"><figcaption class=\"text-sm "
                           "text-gray-500 mt-2\">t" +
                           id + "</figcaption></figure>c" + id + "/" + std::to_string(r % 5);
        if (*page != want) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
