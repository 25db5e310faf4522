#include "exporter/article_page.h"

#include <cerrno>

#include "base/console.h"
#include "base/failure_count.h"
#include "base/platform.h"
#include "exporter/file_output.h"
#include "exporter/related.h"
#include "exporter/site_exporter.h"
#include "template/content_layout.h"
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
  if (text.size() <= kDescriptionMaxBytes) return std::string(text);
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
  std::string result;
  result.reserve(cut + 3);
  result.append(text.substr(0, cut)).append("...");
  return result;
}

std::string pageDescription(const SnippetArticle& article, std::string_view title) {
  std::string description;
  if (!article.Snippet.Description.empty()) {
    description = cutDescription(article.Snippet.Description.front());
  }
  if (description.empty()) {
    description.append("Explore ").append(title).append(" ideas and inspiration.");
  }
  return description;
}

std::string articleSchema(std::string_view title, std::string_view imageURL,
                          std::string_view createdAt, std::string_view authorName) {
  std::string schema;
  schema.reserve(180 + title.size() + imageURL.size() + createdAt.size() + authorName.size());
  schema.append("{\"@context\":\"").append(kSchemaContext);
  schema.append("\",\"@type\":\"Article\",\"headline\":\"");
  appendJSONEscaped(schema, title);
  schema.append("\",\"image\":\"");
  appendJSONEscaped(schema, imageURL);
  schema.append("\",\"datePublished\":\"");
  appendJSONEscaped(schema, createdAt);
  schema.append("\",\"author\":{\"@type\":\"Person\",\"name\":\"");
  appendJSONEscaped(schema, authorName);
  schema.append("\"}}");
  return schema;
}

Result<std::string> SiteExporter::buildArticlePage(const SnippetArticle& article,
                                                   std::span<const ArticleMeta> relatedArticles,
                                                   std::string_view headerInject,
                                                   std::string_view footerInject,
                                                   std::string_view adsInject) const {
  ArticleData data;
  data.Title = pageTitle(article);
  data.Description = pageDescription(article, data.Title);
  const std::string_view firstImageURL =
      article.Images.empty() ? std::string_view() : std::string_view(article.Images[0].ImageURL);
  data.Schema = articleSchema(data.Title, firstImageURL, article.CreatedAt, authorName_);

  const std::string contentBody =
      renderSnippetContent(article.Snippet.Description, article.Images, article.Snippet.RelatedKW,
                           adsInject, styleName_);

  // The style's own template wins unless its file is missing; asked anew for
  // every page, so a file added or removed during a run takes effect.
  // Template names match exactly, also where the file system ignores case.
  const PathState styleState = pathState(styleTemplatePath_);
  const bool styleFileMissing =
      styleState == PathState::kMissing ||
      (styleState == PathState::kExists && !platform::hasExactName(styleTemplatePath_));
  const std::string_view templateName =
      styleFileMissing ? std::string_view("article.gohtml") : std::string_view(styleTemplateFile_);

  data.Canonical = pageURL(article.Slug);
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

  return render(templateName, data);
}

void SiteExporter::writeArticlePage(const std::string& slug, std::string_view page) const {
  std::string outputPath = inFolder(exportPath_, slug + ".html");
  // The page must lie directly in the site folder: a slug with a separator
  // is refused like a file that cannot be created.
  if (slug.find_first_of("/\\") != std::string::npos) {
    writeStdout("Warning: could not create file " + outputPath + ": open " + outputPath +
                ": slug holds a path separator\n");
    countFailure(Failure::kPage);
    return;
  }
  // Nor may the name mean anything but a plain file to the system (a
  // device, an alternate stream, a name it would silently change).
  if (std::string reason; !platform::isStorableFileName(slug + ".html", &reason)) {
    writeStdout("Warning: could not create file " + outputPath + ": open " + outputPath + ": " +
                reason + "\n");
    countFailure(Failure::kPage);
    return;
  }
  // The site's index page is written after every article page, over this
  // one: the article's page is lost, so say so.
  if (slug == kIndexSlug) {
    writeStdout("Warning: page " + outputPath + " of the article with slug " + slug +
                " is replaced by the site's index page\n");
    countFailure(Failure::kPage);
  }
  if (!writeFileBuffered(outputPath, page)) countFailure(Failure::kPage);
}
