#include "main/export_run.h"

#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/console.h"
#include "base/folder_identity.h"
#include "base/interrupt.h"
#include "base/platform.h"
#include "base/project_path.h"
#include "base/seams.h"
#include "base/thread_start.h"
#include "database/stream.h"
#include "exporter/exporter.h"
#include "exporter/manifest.h"
#include "exporter/run_mark.h"
#include "main/mappings.h"

namespace {

constexpr int64_t kDefaultSplitSize = 5000;

using Chunk = std::vector<SnippetArticle>;

[[noreturn]] void refuseSplitSize(int64_t splitSize) {
  fatal("Error: split_size " + std::to_string(splitSize) +
        " is too large: cannot reserve room for a chunk of that many articles");
}

// A chunk with room for a whole site, reserved in one piece. Room larger
// than the machine's memory is refused before asking the allocator, which
// might otherwise promise it and fail later.
Chunk reserveChunk(int64_t splitSize) {
  const uint64_t memory = platform::physicalMemory();
  if (memory != 0 && static_cast<uint64_t>(splitSize) > memory / sizeof(SnippetArticle)) {
    refuseSplitSize(splitSize);
  }
  Chunk chunk;
  try {
    chunk.reserve(static_cast<size_t>(splitSize));
  } catch (const std::length_error&) {
    refuseSplitSize(splitSize);
  } catch (const std::bad_alloc&) {
    refuseSplitSize(splitSize);
  }
  return chunk;
}

// A site's folder must stay inside the export folder: a foldering that
// climbs out of it ("..", "a/../../b") is refused with a warning, and its
// chunk is used up all the same.
bool refuseEscapingFoldering(const Config& config, const Mapping& mapping) {
  const std::string exportRoot = projectPath({config.ExportFolder});
  const std::string sitePath = projectPath({config.ExportFolder, mapping.Foldering});
  if (pathWithin(exportRoot, sitePath)) {
    // Nor may it lie among the manifests, which are never uploaded.
    const std::string manifests = projectPath({config.ExportFolder, std::string(kManifestFolder)});
    if (!pathWithin(folderIdentity(manifests), folderIdentity(sitePath))) return false;
    writeStdout("Warning: foldering " + mapping.Foldering + " is refused: its folder " + sitePath +
                " lies inside the folder of manifests " + manifests + "\n");
    return true;
  }
  writeStdout("Warning: foldering " + mapping.Foldering + " is refused: its folder " + sitePath +
              " lies outside the export folder " + (exportRoot.empty() ? "." : exportRoot) + "\n");
  return true;
}

// The folders of the sites exported so far, by the name under which the
// system tells folders apart, with the foldering that first wrote each.
using SiteFolders = std::map<std::string, std::string>;

// A row whose folder is an earlier row's (the same foldering again, or one
// the system takes for the same folder: another letter case or trailing
// dots on Windows, "a/../site" for "site" anywhere) is exported all the
// same, over the earlier site's files; it counts as a failure to produce
// that site.
bool warnSharedFolder(const Config& config, const Mapping& mapping, SiteFolders& folders) {
  const std::string identity =
      folderIdentity(projectPath({config.ExportFolder, mapping.Foldering}));
  const auto [earlier, first] = folders.try_emplace(identity, mapping.Foldering);
  if (first) return false;
  writeStdout("Warning: foldering " + mapping.Foldering + " names the same folder as foldering " +
              earlier->second +
              " of an earlier row; this site's files replace that site's where their names "
              "coincide, its index.html and sitemap.xml among them\n");
  return true;
}

// The folders that several rows name. The manifest found in one may be
// another row's, so no row's site removes stale files there.
std::set<std::string> foldersOfSeveralRows(const Config& config,
                                           const std::vector<Mapping>& mappings) {
  std::set<std::string> seen;
  std::set<std::string> several;
  for (const Mapping& mapping : mappings) {
    std::string identity = folderIdentity(projectPath({config.ExportFolder, mapping.Foldering}));
    if (!seen.insert(identity).second) several.insert(std::move(identity));
  }
  return several;
}

// Exports one site and adds what it failed to produce to the report. A
// stop asked for while it ran leaves it unfinished.
void exportSite(const Config& config, size_t mappingIdx, const Mapping& mapping, const Chunk& chunk,
                SiteFolders& folders, const std::set<std::string>& sharedFolders,
                RunReport& report) {
  writeStdout("\n[" + mapping.Foldering + "] Bucket: " + mapping.Bucket +
              " | Name: " + mapping.Name + " | Articles: " + std::to_string(chunk.size()) + "\n");
  if (refuseEscapingFoldering(config, mapping)) {
    ++report.sitesRefused;
    ++report.sitesFailed;
    ++report.sitesFinished;
    return;
  }
  const bool shared = warnSharedFolder(config, mapping, folders);
  seams::reached("site-start");
  std::unique_ptr<Exporter> exporter = NewExporter(
      config, mapping.Bucket, mapping.Foldering, mapping.Name, static_cast<int64_t>(mappingIdx),
      sharedFolders.contains(
          folderIdentity(projectPath({config.ExportFolder, mapping.Foldering}))));
  const SiteReport site = exporter->Run(chunk);
  report.pagesFailed += site.pagesFailed;
  report.otherFilesFailed += site.otherFilesFailed;
  if (shared) ++report.sitesSharingFolder;
  if (!site.clean() || shared) ++report.sitesFailed;
  if (interrupt::requested()) {
    report.interrupted = true;
    report.unfinishedSites.push_back(mapping.Foldering);
    return;
  }
  ++report.sitesFinished;
  seams::reached("site-finished");
}

// Releases a finished chunk, so that memory does not pile up from site to
// site: its articles go back to the stream to be filled again, and what the
// site's export left free goes back to the system.
void releaseChunk(Chunk& chunk, ArticlePool& pool) {
  pool.giveBack(chunk);
  platform::releaseFreeMemory();
}

}  // namespace

RunReport runExport(Config config, const std::string& createCsv) {
  if (config.Memory.BatchSize < 0) {
    fatal("Error: memory.batch_size must not be negative (got " +
          std::to_string(config.Memory.BatchSize) + ")");
  }
  const int64_t splitSize = config.SplitSize < 1 ? kDefaultSplitSize : config.SplitSize;
  Chunk chunk = reserveChunk(splitSize);

  Result<std::vector<Mapping>> mappings = readCreateCsv(createCsv);
  if (!mappings) fatal("Error reading CREATE.csv: " + mappings.error().message);
  writeStdout("Found " + std::to_string(mappings->size()) + " bucket mappings in " + createCsv +
              "\n");
  writeStdout("Streaming snippet articles from database...\n");
  // The manifests of this run's sites carry its name.
  const bool unmarked = keepsManifests(config) && (config.Export.Run = markRun(config)).empty();

  ArticleQueue queue(static_cast<size_t>(config.Memory.BatchSize));
  ResultChannel result;
  // Holds at most one chunk's articles: those of the chunk just exported,
  // until the stream has filled them again.
  ArticlePool pool(static_cast<size_t>(splitSize));
  Result<std::thread> producer = startThread("producer", [&] {
    streamSnippetArticles(config.DataFolder, config.Memory.BatchSize, queue, result, &pool);
  });
  if (!producer) fatal("Error streaming articles: " + producer.error().message);

  size_t mappingIdx = 0;
  int64_t totalArticles = 0;
  RunReport report;
  // A run without its mark cannot be published: it counts as a failed file
  // of the run's first site.
  if (unmarked) {
    ++report.otherFilesFailed;
    ++report.sitesFailed;
  }
  SiteFolders folders;
  const std::set<std::string> sharedFolders = foldersOfSeveralRows(config, *mappings);
  // A stop is seen between two articles or after a site; the stream sees it
  // too and ends, and the run ends without its closing lines.
  const auto stopped = [&] {
    if (!interrupt::requested()) return false;
    report.interrupted = true;
    return true;
  };
  while (std::optional<SnippetArticle> article = queue.take()) {
    if (stopped()) break;
    ++totalArticles;
    // Articles beyond the last mapping are counted and dropped at once:
    // nothing would ever read them.
    if (mappingIdx >= mappings->size()) {
      pool.giveBack(std::move(*article));
      continue;
    }
    // Nothing after the stream reads the raw snippet, and it is the largest
    // text of an article: a chunk does not hold on to it.
    std::string().swap(article->RawSnippet);
    chunk.push_back(std::move(*article));
    if (static_cast<int64_t>(chunk.size()) >= splitSize) {
      exportSite(config, mappingIdx, (*mappings)[mappingIdx], chunk, folders, sharedFolders,
                 report);
      // Emptied with its room kept: the next site's chunk fills it again.
      releaseChunk(chunk, pool);
      ++mappingIdx;
      if (report.interrupted) break;
    }
  }
  // A stopped run closes the queue, so a stream waiting for room ends too.
  if (report.interrupted) queue.close();

  Status streamed = result.take();
  producer->join();
  // The stream's error when it was stopped says only that.
  if (stopped()) return report;
  if (!streamed) fatal("Error streaming articles: " + streamed.error().message);

  if (!chunk.empty() && mappingIdx < mappings->size()) {
    exportSite(config, mappingIdx, (*mappings)[mappingIdx], chunk, folders, sharedFolders, report);
    releaseChunk(chunk, pool);
    ++mappingIdx;
    if (report.interrupted) return report;
  }
  for (; mappingIdx < mappings->size(); ++mappingIdx) {
    writeStdout("\n[" + (*mappings)[mappingIdx].Foldering + "] SKIPPED - no articles left\n");
  }
  writeStdout("\nTotal articles streamed: " + std::to_string(totalArticles) + "\n");
  writeStdout(std::string(40, '=') + "\n" + "All exports completed!\n");
  return report;
}
