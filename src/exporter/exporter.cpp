#include "exporter/exporter.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/console.h"
#include "base/platform.h"
#include "base/project_path.h"
#include "base/random.h"
#include "exporter/file_output.h"
#include "exporter/related.h"
#include "exporter/site_exporter.h"

std::unique_ptr<Exporter> NewExporter(const Config& config, const std::string& bucket,
                                      const std::string& foldering, const std::string& authorName,
                                      int64_t siteIndex, bool sharesFolder) {
  return std::make_unique<SiteExporter>(config, bucket, foldering, authorName, siteIndex,
                                        sharesFolder);
}

SiteExporter::SiteExporter(const Config& config, const std::string& bucket,
                           const std::string& foldering, const std::string& authorName,
                           int64_t siteIndex, bool sharesFolder)
    : config_(config),
      bucket_(bucket),
      foldering_(foldering),
      authorName_(authorName),
      // Without a seed of its own, each site draws from one nobody can
      // predict.
      seed_(config.RandomSeed != 0 ? static_cast<uint64_t>(config.RandomSeed)
                                   : unpredictableSeed()),
      siteIndex_(static_cast<uint64_t>(siteIndex)),
      endpoint_(storageEndpoint(config)),
      sharesFolder_(sharesFolder) {
  std::string candidate = endpoint_ + "/" + bucket_;

  exportPath_ = projectPath({config_.ExportFolder, foldering_});
  if (Status made = makeFolderTree(exportPath_); !made) {
    writeStdout("Warning: could not create export path: " + made.error().message + "\n");
    ++constructionReport_.siteProblems;
  }

  // Every site loads the template set anew, so edits between sites count.
  if (auto engine = NewSiteEngine(projectPath({"templates"}))) {
    engine_ = std::move(*engine);
  } else {
    writeStdout("Warning: template engine error: " + engine.error().message + "\n");
    ++constructionReport_.siteProblems;
  }

  injectFiles_ = loadInjectFiles(config_.InjectFolder);

  while (!candidate.empty() && candidate.back() == '/') candidate.pop_back();
  baseURL_ = std::move(candidate);
  siteName_ = authorName_ + " Ideas";

  headerInjection_ = generateHeaderInjection();
  styleName_ = config_.Template.empty() ? "modern" : config_.Template;
  styleTemplateFile_ = styleName_ + ".gohtml";
  styleTemplatePath_ = projectPath({"templates", styleTemplateFile_});
}

namespace {

// Where the file system ignores letter case, slugs that differ only in case
// name one page file: the later page replaces the earlier, as with equal
// slugs, and each such pair is told once.
void warnCaseOnlySlugCollisions(std::span<const SnippetArticle> articles) {
  // Where names are their own keys, two slugs name one file only when they
  // are equal: nothing to warn of.
  if (!platform::fileNameKeysFoldCase()) return;
  std::unordered_map<std::string, std::string_view> firstSlugOfFile;
  std::set<std::pair<std::string_view, std::string_view>> told;
  for (const SnippetArticle& article : articles) {
    const auto [first, inserted] =
        firstSlugOfFile.try_emplace(platform::fileNameKey(article.Slug), article.Slug);
    if (inserted || first->second == article.Slug) continue;
    if (!told.emplace(first->second, article.Slug).second) continue;
    writeStdout("Warning: slug " + article.Slug + " names the same file as slug " +
                std::string(first->second) + " (letter case is ignored); the later page wins\n");
  }
}

}  // namespace

SiteReport SiteExporter::Run(std::span<const SnippetArticle> articles) {
  SiteReport report = constructionReport_;
  if (config_.Export.Manifest || config_.Export.RemoveStale) {
    // Read before any file of the site is written.
    siteFiles_.emplace(SiteFiles::open(
        SiteFilesPlace{
            bucket_, foldering_, exportPath_,
            inFolder(projectPath({config_.ExportFolder, std::string(kManifestFolder), foldering_}),
                     kManifestFileName)},
        report));
  }
  warnCaseOnlySlugCollisions(articles);
  copyJsFiles(report);
  generateRobotsTxt(report);
  // Parallel only with at least 2 workers and 50 articles for each; the
  // comparison divides so that a huge worker count cannot overflow.
  const int64_t workers = config_.WorkerCount;
  const int64_t n = static_cast<int64_t>(articles.size());
  runPages(articles, workers < 2 || n / 50 < workers ? 1 : std::min(workers, n), report);
  return report;
}

std::string_view SiteExporter::injectFile(const std::string& key) const {
  auto found = injectFiles_.find(key);
  if (found == injectFiles_.end()) return {};
  return found->second;
}

std::string SiteExporter::pageURL(std::string_view slug) const {
  std::string url;
  url.reserve(baseURL_.size() + slug.size() + 6);
  appendPageURL(url, slug);
  return url;
}

void SiteExporter::appendPageURL(std::string& out, std::string_view slug) const {
  out.append(baseURL_).append("/").append(slug).append(".html");
}

namespace {

template <class Record>
Result<std::string> renderWith(const SiteEngine* engine, std::string_view name, const Record& data,
                               RenderRoom& room) {
  if (engine == nullptr) {
    return fail("error rendering template " + std::string(name) + ": no template set is loaded");
  }
  return engine->Render(name, data, room);
}

}  // namespace

Result<std::string> SiteExporter::render(std::string_view name, const ArticleData& data,
                                         RenderRoom& room) const {
  return renderWith(engine_.get(), name, data, room);
}

Result<std::string> SiteExporter::render(std::string_view name, const IndexData& data,
                                         RenderRoom& room) const {
  return renderWith(engine_.get(), name, data, room);
}
