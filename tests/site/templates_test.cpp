// What a site's templates reach: the fields and types of the site's
// records, and the functions a site offers besides the language's own.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "site/record_types.h"
#include "site/site_functions.h"
#include "template/executor.h"
#include "template/template_set.h"

namespace {

// A filled article record, shared by the rows.
struct Fixture {
  // Five entries give the slicing rows their bounds: a start of 2 leaves three, 5 falls exactly on
  // the end and 9 lies beyond it. The first title holds an ampersand, which shows that printing a
  // record does not escape it.
  std::vector<Image> images{{"https://e.x/a.jpg", "First & best"},
                            {"https://e.x/b.jpg", "Second"},
                            {"https://e.x/c.jpg", "Third"},
                            {"https://e.x/d.jpg", "Fourth"},
                            {"https://e.x/e.jpg", "Fifth"}};
  std::vector<ArticleMeta> related{
      {"one", "One", "one"}, {"two", "Two", "two"}, {"three", "Three", "three"}};
  // The empty block in the middle must add nothing when renderCompleteArticle joins the blocks.
  std::vector<std::string> blocks{"<p>a</p>", "", "<p>b</p>"};
  ArticleData article;
  // Left as constructed, so rows that use it also pin the defaults: false flags, empty lists and a
  // MainImage that prints as nil.
  ArticleData empty;  // no images, no related articles

  Fixture() {
    article.Title = "Garden <Ideas>";
    article.Description = "About gardens";
    article.Canonical = "https://e.x/bucket/garden.html";
    article.SiteName = "Site Ideas";
    article.AuthorName = "Ann";
    article.CreatedAt = "2024-03-05 14:07:09";
    article.Date = "Mar 05, 2024";
    article.AIBlocks = blocks;
    article.Images = images;
    article.RelatedArticles = related;
    article.HasAIBlocks = true;
    article.HasRelated = true;
    article.ContentBody = "<p>body</p>";
    // Points into this object's own images. A copied Fixture would still point at the original's,
    // and growing the vector could move its elements, so the list must stay as it is once this is
    // set.
    article.MainImage = &images[0];
    article.AdditionalImages = std::span<const Image>(images).subspan(1);
    article.InjectHeader = "<script>h</script>";
    article.HeaderInject = article.InjectHeader;
  }
};

// Hands out one record for the whole run by const reference. It is built on the first call rather
// than during static initialisation, and it is not copied, so the pointer to the main image stays
// valid while the rows run.
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

enum class Record { Article, Empty };

// One row of a table. Exactly one of want and errorPart is set and the other is null; check
// decides by errorPart which outcome it demands. A row that names no record renders the filled
// article.
struct Case {
  const char* name;
  const char* text;
  const char* want;       // the page, when the render must succeed
  const char* errorPart;  // a part of the error, when it must fail
  Record record = Record::Article;
};

// Parses one template text and renders it with the chosen record. The set is new on each call, so
// a template defined by one row cannot reach the next. Parse and render errors come back the same
// way, so a row expecting an error does not say which stage raised it.
Result<std::string> run(const char* text, Record record) {
  tmpl::TemplateSet set(siteFunctions());
  // The name given here is the one that error messages carry, as in t.gohtml:2 for a fault on the
  // second line.
  Status parsed = tmpl::parseTemplateText(set, "t.gohtml", text);
  if (!parsed) return std::unexpected(parsed.error());
  const ArticleData& data = record == Record::Article ? fixture().article : fixture().empty;
  return tmpl::executeToString(set, "t.gohtml", valueOf(data));
}

// Runs one row. A failed ASSERT returns from this function alone, so the calling loop still goes
// on to the next row.
void check(const Case& c) {
  // Failures are reported at lines inside this function, so the trace adds the row's name and
  // template text.
  SCOPED_TRACE(std::string(c.name) + ": " + c.text);
  auto got = run(c.text, c.record);
  if (c.errorPart == nullptr) {
    // This has to stop the row on failure, since the next line reads the page, which exists only
    // after a successful render.
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(*got, c.want);
  } else {
    ASSERT_FALSE(got.has_value()) << "rendered: " << *got;
    // A part is enough here, so a row can leave out the position and wording around the message; a
    // page, in contrast, must match in full.
    EXPECT_NE(got.error().message.find(c.errorPart), std::string::npos) << got.error().message;
  }
}

// The site's records under the names their templates use: every field in
// its printing order, the names of the types in errors, which records
// compare.
const Case kRecords[] = {
    {"every field in order", "{{printf \"%+v\" .}}",
     "{Title: Description: Canonical: Schema: SiteName: AuthorName: Date: CreatedAt: AIBlocks:[] "
     "Images:[] RelatedArticles:[] InjectHeader: InjectFooter: InjectAds: HasAIBlocks:false "
     "HasRelated:false ContentBody: MainImage:<nil> AdditionalImages:[] HeaderInject: "
     "FooterInject:}",
     nullptr, Record::Empty},
    {"type names", "{{printf \"%T %T %T %T %T\" . .MainImage .Images .RelatedArticles .AIBlocks}}",
     "ArticleData *Image []Image []ArticleMeta []string", nullptr},
    {"borrowed fields", "{{.SiteName}} by {{.AuthorName}}", "Site Ideas by Ann", nullptr},
    {"bool fields", "{{.HasRelated}} {{.HasAIBlocks}}", "true true", nullptr},
    {"chain through the main image", "{{.MainImage.ImageURL}}", "https://e.x/a.jpg", nullptr},
    {"absent main image", "{{.MainImage.ImageURL}}", nullptr,
     "nil pointer evaluating *Image.ImageURL", Record::Empty},
    {"unknown field", "line1\n{{.Titel}}", nullptr,
     "t.gohtml:2: can't evaluate field Titel in type ArticleData"},
    {"field of the image list", "{{.Images.Title}}", nullptr,
     "can't evaluate field Title in type []Image"},
    {"field of the related list", "{{.RelatedArticles.Slug}}", nullptr,
     "can't evaluate field Slug in type []ArticleMeta"},
    {"image prints whole", "{{index .Images 1}}", "{https://e.x/b.jpg Second}", nullptr},
    {"records with their field names",
     "{{printf \"%v|%+v|%+v\" .MainImage (index .RelatedArticles 0) (index .Images 4)}}",
     "&{https://e.x/a.jpg First & best}|{Slug:one Title:One Keyword:one}|"
     "{ImageURL:https://e.x/e.jpg Title:Fifth}",
     nullptr},
    {"images and metas compare",
     "{{eq (index .Images 0) (index .Images 0)}} {{eq (index .RelatedArticles 0) (index "
     ".RelatedArticles 1)}}",
     "true false", nullptr},
    {"an article does not", "{{eq . .}}", nullptr, "non-comparable type ArticleData"},
};

// Bounds differ by side: a start or limit past the end is cut to the length, so truncating five
// images to 20 gives 5, while a negative one is an error. The add function takes 2.0 as a whole
// number but refuses 1.5, and the largest 64-bit value plus 1 wraps to the smallest. In
// monochrome, renderParagraph gives its text back without the div that renderParagraphHTML adds.
// The piped date is 23:30 UTC, so a shift to a zone further east would show the next day.
const Case kFunctions[] = {
    {"safe", "{{safe \"<b>\"}}", "<b>", nullptr},
    {"htmlEscape", "{{htmlEscape \"a&b'c\\\"<>\"}}", "a&amp;b&#39;c&#34;&lt;&gt;", nullptr},
    {"renderCompleteArticle", "{{renderCompleteArticle .AIBlocks .Images .InjectAds \"modern\"}}",
     "<p>a</p><p>b</p>", nullptr},
    {"renderParagraph", "{{renderParagraph \"<p>x</p>\" \"monochrome\"}}", "<p>x</p>", nullptr},
    {"renderImageWithCaption", "{{renderImageWithCaption (index .Images 1) \"bento\"}}",
     "<figure class=\"my-4\"><img src=\"https://e.x/b.jpg\" alt=\"Second\" class=\"w-full "
     "rounded-xl shadow-sm\"><figcaption class=\"text-sm text-gray-500 mt-2\">Second</figcaption>"
     "</figure>",
     nullptr},
    {"renderImageWithCaption takes a reference",
     "{{eq (renderImageWithCaption .MainImage \"x\") (renderImageWithCaption (index .Images 0) "
     "\"x\")}}",
     "true", nullptr},
    {"renderImageWithCaption absent reference", "{{renderImageWithCaption .MainImage \"x\"}}",
     nullptr, "absent *Image", Record::Empty},
    {"slice", "{{range slice .Images 2}}{{.Title}},{{end}}", "Third,Fourth,Fifth,", nullptr},
    {"slice at and past the end", "{{len (slice .Images 5)}} {{len (slice .Images 9)}}", "0 0",
     nullptr},
    {"slice negative", "{{slice .Images -1}}", nullptr, "error calling slice: negative start"},
    {"slice of articles is a type error", "{{slice .RelatedArticles 1}}", nullptr,
     "wrong type for argument 1 of slice: expected []Image; got []ArticleMeta"},
    {"sliceArticles", "{{range sliceArticles .RelatedArticles 1}}{{.Slug}} {{end}}", "two three ",
     nullptr},
    {"truncateImages", "{{len (truncateImages .Images 2)}} {{len (truncateImages .Images 20)}}",
     "2 5", nullptr},
    {"truncateImages negative", "{{truncateImages .Images -2}}", nullptr, "negative limit"},
    {"truncateArticles", "{{range truncateArticles .RelatedArticles 2}}{{.Slug}} {{end}}",
     "one two ", nullptr},
    {"truncateArticles negative", "{{truncateArticles .RelatedArticles -1}}", nullptr,
     "error calling truncateArticles"},
    {"add", "{{add 2 3}} {{add 9223372036854775807 1}} {{add 2.0 1}}", "5 -9223372036854775808 3",
     nullptr},
    {"add float", "{{add 1.5 1}}", nullptr, "expected int; got number 1.5"},
    {"add text", "{{add .Title 1}}", nullptr, "expected int; got string"},
    {"add count", "{{add 1}}", nullptr, "wrong number of args for add: want 2 got 1"},
    {"formatDate", "{{formatDate .CreatedAt}}", "Mar 05, 2024", nullptr},
    {"formatDate from a pipe", "{{\"2024-03-05T23:30:00Z\" | formatDate}}", "Mar 05, 2024",
     nullptr},
};

// Besides values, these rows fix how types look to a template author: MainImage is a pointer, so
// it prints with a leading ampersand and fails when nil, while a list element prints bare. Images
// and metas can be compared with eq; a whole article cannot.
TEST(SiteTemplates, RecordsShowTheirFieldsAndTypes) {
  for (const Case& c : kRecords) check(c);
}
// Each function is called from template text, so the conversion and checking of its arguments is
// tested together with its result.
TEST(SiteTemplates, SiteFunctions) {
  for (const Case& c : kFunctions) check(c);
}

}  // namespace
