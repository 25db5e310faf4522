// Templates that parse are run against a fixed article and a fixed index
// record: whatever they do, a run ends with a page or an error, within the
// engine's depth, step and output limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "site/record_types.h"
#include "site/site_functions.h"
#include "template/executor.h"
#include "template/template_set.h"

namespace {

struct Fixture {
  std::vector<Image> images{{"https://img.example/1.jpg", "One & <two>"},
                            {"https://img.example/2.jpg", ""},
                            {"", "Third"}};
  std::vector<ArticleMeta> metas{{"a", "Title A", "Keyword A"}, {"b", "", "B"}};
  std::vector<std::string> blocks{"<p>Body \xc3\xa9 text</p>"};
  ArticleData article;
  IndexData index;

  Fixture() {
    article.Title = "Title \"quoted\"";
    article.Description = "Description";
    article.Canonical = "https://example.test/b/a.html";
    article.Schema = "{\"@type\":\"Article\"}";
    article.SiteName = "Name Ideas";
    article.AuthorName = "Name";
    article.Date = "Mar 05, 2024";
    article.CreatedAt = "2024-03-05T14:07:09Z";
    article.AIBlocks = blocks;
    article.Images = images;
    article.RelatedArticles = metas;
    article.InjectHeader = "<script src=\"x\"></script>";
    article.InjectFooter = "<footer/>";
    article.HasAIBlocks = true;
    article.HasRelated = true;
    article.ContentBody = blocks[0];
    article.MainImage = &images[0];
    article.AdditionalImages = std::span<const Image>(images).subspan(1);
    index.SiteName = "Name Ideas";
    index.AuthorName = "Name";
    index.Description = "Index";
    index.Articles = metas;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tmpl::TemplateSet set(siteFunctions());
  if (!tmpl::parseTemplateText(set, "t.gohtml", text)) return 0;
  // The file's own template first, then a few of the ones it defines.
  std::vector<std::string> names{"t.gohtml"};
  for (const std::string& name : set.names()) {
    if (names.size() == 4) break;
    if (!name.empty() && name != "t.gohtml") names.push_back(name);
  }
  for (const std::string& name : names) {
    for (const tmpl::Value& dot : {valueOf(fixture.article), valueOf(fixture.index)}) {
      auto page = tmpl::executeToString(set, name, dot);
      if (page && page->size() > tmpl::kMaxOutputBytes) std::abort();
      if (!page && page.error().message.empty()) std::abort();
    }
  }
  // A name that is not in the set is an error, never a crash.
  if (tmpl::executeToString(set, "missing.gohtml", valueOf(fixture.article))) {
    std::abort();
  }
  return 0;
}
