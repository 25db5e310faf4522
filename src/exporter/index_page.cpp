// index.html: the site's first articles with the site's structured data.
#include "base/console.h"
#include "exporter/article_page.h"
#include "exporter/file_output.h"
#include "exporter/site_exporter.h"
#include "text/text.h"

namespace {

// The name is escaped once and used in both "name" and "description", so a quote or backslash in
// it cannot end a JSON string early.
std::string indexSchema(std::string_view siteName, std::string_view baseURL) {
  const std::string name = escapeJSON(siteName);
  std::string schema;
  schema.append("{\"@context\":\"").append(kSchemaContext);
  schema.append("\",\"@type\":\"CollectionPage\",\"name\":\"").append(name);
  schema.append(
      " Blog Ideas\",\"description\":\"Explore our curated list of design inspirations on ");
  schema.append(name).append(".\",\"url\":\"").append(escapeJSON(baseURL));
  schema.append("/index.html\"}");
  return schema;
}

}  // namespace

// Adds at most one to otherFilesFailed per call: a failed render returns before writeSiteFile is
// reached, so no empty or partial index.html is written in its place.
void SiteExporter::generateIndex(RenderRoom& room, SiteReport& report) {
  IndexData data;
  data.SiteName = siteName_;
  data.AuthorName = authorName_;
  // Unescaped here; only the structured data escapes the site name.
  data.Description = "Explore our curated list of design inspirations on " + siteName_ + ".";
  data.Canonical = baseURL_ + "/index.html";
  data.Schema = indexSchema(siteName_, baseURL_);
  // Copied as it stands, so the run has to set firstArticles_ before it calls this.
  data.Articles = firstArticles_;
  data.InjectHeader = headerInjection_;
  data.InjectFooter = injectFile("footer");

  auto page = render("index.gohtml", data, room);
  if (!page) {
    writeStdout("Warning: error rendering index: " + page.error().message + "\n");
    ++report.otherFilesFailed;
    return;
  }
  // The bare name and the full path are both passed, along with produced_.
  if (!writeSiteFile("index.html", inFolder(exportPath_, "index.html"), *page, 0666, produced_)) {
    ++report.otherFilesFailed;
  }
}
