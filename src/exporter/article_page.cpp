#include "exporter/article_page.h"

#include <cerrno>

#include "base/console.h"
#include "base/platform.h"
#include "base/seams.h"
#include "exporter/file_output.h"
#include "exporter/related.h"
#include "exporter/site_exporter.h"
#include "site/content_layout.h"
#include "text/format_date.h"
#include "text/text.h"

namespace {

// The length of the UTF-8 sequence a lead byte starts; 0 for other bytes.
size_t sequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The slug whose page would be index.html.
constexpr std::string_view kIndexSlug = "index";

}  // namespace

std::string cutDescription(std::string_view text) {
  std::string result;
  appendCutDescription(result, text);
  return result;
}

void appendCutDescription(std::string& out, std::string_view text) {
  if (text.size() <= kDescriptionMaxBytes) {
    out.append(text);
    return;
  }
  size_t cut = kDescriptionMaxBytes;
  // Only the last three bytes can start a character that does not fit.
  // Invalid input (stray continuation bytes) is cut at 160 as it is.
  for (size_t back = 1; back <= 3; ++back) {
    const size_t start = kDescriptionMaxBytes - back;
    const unsigned char byte = static_cast<unsigned char>(text[start]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation: look further back
    const size_t length = sequenceLength(byte);
    if (length > back) cut = start;
    break;
  }
  out.append(text.substr(0, cut)).append("...");
}

std::string pageDescription(const SnippetArticle& article, std::string_view title) {
  std::string description;
  appendPageDescription(description, article, title);
  return description;
}

void appendPageDescription(std::string& out, const SnippetArticle& article,
                           std::string_view title) {
  const size_t start = out.size();
  if (!article.Snippet.Description.empty()) {
    appendCutDescription(out, article.Snippet.Description.front());
  }
  if (out.size() == start) {
    out.append("Explore ").append(title).append(" ideas and inspiration.");
  }
}

std::string articleSchema(std::string_view title, std::string_view imageURL,
                          std::string_view createdAt, std::string_view authorName) {
  std::string schema;
  schema.reserve(180 + title.size() + imageURL.size() + createdAt.size() + authorName.size());
  appendArticleSchema(schema, title, imageURL, createdAt, authorName);
  return schema;
}

void appendArticleSchema(std::string& out, std::string_view title, std::string_view imageURL,
                         std::string_view createdAt, std::string_view authorName) {
  out.append("{\"@context\":\"").append(kSchemaContext);
  out.append("\",\"@type\":\"Article\",\"headline\":\"");
  appendJSONEscaped(out, title);
  out.append("\",\"image\":\"");
  appendJSONEscaped(out, imageURL);
  out.append("\",\"datePublished\":\"");
  appendJSONEscaped(out, createdAt);
  out.append("\",\"author\":{\"@type\":\"Person\",\"name\":\"");
  appendJSONEscaped(out, authorName);
  out.append("\"}}");
}

namespace {

// Lends the room's texts to a page's record for as long as the page is
// built, so that building a page does not allocate them anew.
class BorrowedTexts {
 public:
  BorrowedTexts(ArticleData& data, PageTexts& spare) : data_(data), spare_(spare) {
    data_.Title.swap(spare.title);
    data_.Description.swap(spare.description);
    data_.Schema.swap(spare.schema);
    data_.Canonical.swap(spare.canonical);
    body.swap(spare.body);
    data_.Title.clear();
    data_.Description.clear();
    data_.Schema.clear();
    data_.Canonical.clear();
    body.clear();
  }
  ~BorrowedTexts() {
    giveBack(data_.Title, spare_.title);
    giveBack(data_.Description, spare_.description);
    giveBack(data_.Schema, spare_.schema);
    giveBack(data_.Canonical, spare_.canonical);
    giveBack(body, spare_.body);
  }
  BorrowedTexts(const BorrowedTexts&) = delete;
  BorrowedTexts& operator=(const BorrowedTexts&) = delete;

  std::string body;  // the content body

 private:
  // An unusually long text is not kept: its room would stay taken.
  static void giveBack(std::string& text, std::string& spare) {
    constexpr size_t kKeptRoom = 64 * 1024;
    if (text.capacity() <= kKeptRoom) text.swap(spare);
  }
  ArticleData& data_;
  PageTexts& spare_;
};

}  // namespace

Result<std::string> SiteExporter::buildArticlePage(const SnippetArticle& article, size_t position,
                                                   std::span<const ArticleMeta> relatedArticles,
                                                   std::string_view headerInject,
                                                   std::string_view footerInject,
                                                   std::string_view adsInject,
                                                   WorkerRoom& room) const {
  ArticleData data;
  BorrowedTexts texts(data, room.texts);
  appendPageTitle(data.Title, article);
  appendPageDescription(data.Description, article, data.Title);
  const std::string_view firstImageURL =
      article.Images.empty() ? std::string_view() : std::string_view(article.Images[0].ImageURL);
  appendArticleSchema(data.Schema, data.Title, firstImageURL, article.CreatedAt, authorName_);

  std::string& contentBody = texts.body;
  room.render.layout.draws =
      RandomStream(drawKey(seed_, siteIndex_, DrawKind::kKeywordHeadings, position));
  appendSnippetContent(contentBody, article.Snippet.Description, article.Images,
                       article.Snippet.RelatedKW, adsInject, styleName_, room.render.layout);

  // The style's own template wins unless its file is missing; asked anew for
  // every page, so a file added or removed during a run takes effect.
  // Template names match exactly, also where the file system ignores case.
  const PathState styleState = pathState(styleTemplatePath_);
  const bool styleFileMissing =
      styleState == PathState::kMissing ||
      (styleState == PathState::kExists && !platform::hasExactName(styleTemplatePath_));
  const std::string_view templateName =
      styleFileMissing ? std::string_view("article.gohtml") : std::string_view(styleTemplateFile_);

  appendPageURL(data.Canonical, article.Slug);
  data.SiteName = siteName_;
  data.AuthorName = authorName_;
  data.Date = formatDate(article.CreatedAt);
  data.CreatedAt = article.CreatedAt;
  data.AIBlocks = std::span<const std::string>(&contentBody, 1);
  data.Images = article.Images;
  data.RelatedArticles = relatedArticles;
  data.InjectHeader = headerInject;
  data.InjectFooter = footerInject;
  data.InjectAds = adsInject;
  data.HasAIBlocks = !contentBody.empty();
  data.HasRelated = !relatedArticles.empty();
  if (styleFileMissing) data.ContentBody = contentBody;
  if (!article.Images.empty()) {
    data.MainImage = &article.Images.front();
    data.AdditionalImages = std::span<const Image>(article.Images).subspan(1);
  }
  data.HeaderInject = headerInject;
  data.FooterInject = footerInject;

  return render(templateName, data, room.render);
}

void SiteExporter::writeArticlePage(const std::string& slug, std::string_view page,
                                    WorkerRoom& room) const {
  // Built in strings of the writing thread's room: one page after another
  // is written here.
  std::string& fileName = room.fileName;
  std::string& outputPath = room.outputPath;
  fileName.assign(slug).append(".html");
  outputPath.clear();
  appendInFolder(outputPath, exportPath_, fileName);
  // The page must lie directly in the site folder: a slug with a separator
  // is refused like a file that cannot be created.
  if (slug.find_first_of("/\\") != std::string::npos) {
    writeStdout("Warning: could not create file " + outputPath + ": open " + outputPath +
                ": slug holds a path separator\n");
    ++room.report.pagesFailed;
    return;
  }
  // Nor may the name mean anything but a plain file to the system (a
  // device, an alternate stream, a name it would silently change).
  if (std::string reason; !platform::isStorableFileName(fileName, &reason)) {
    writeStdout("Warning: could not create file " + outputPath + ": open " + outputPath + ": " +
                reason + "\n");
    ++room.report.pagesFailed;
    return;
  }
  // The site's index page is written after every article page, over this
  // one: the article's page is lost, so say so.
  if (slug == kIndexSlug) {
    writeStdout("Warning: page " + outputPath + " of the article with slug " + slug +
                " is replaced by the site's index page\n");
    ++room.report.pagesFailed;
  }
  if (!writeSiteFile(fileName, outputPath, page, 0666, room.produced)) ++room.report.pagesFailed;
  seams::reached("page-written");
}
