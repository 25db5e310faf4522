#include "main/export_run.h"

#include <algorithm>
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
#include "main/concurrent_sites.h"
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
// that site. `identity` names the row's folder as the system tells
// folders apart.
bool warnSharedFolder(const Mapping& mapping, const std::string& identity, SiteFolders& folders) {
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

// How a site begins: decided in CREATE.csv order, on the run's thread,
// whether or not sites are exported side by side.
struct SiteOpening {
  bool refused = false;  // its folder lies outside the export folder
  bool shared = false;   // an earlier row's site was written into its folder
  // Some row of the run, earlier or later, names its folder too: the
  // manifest found there may be that row's, so no stale file is removed.
  bool severalRows = false;
  std::string folder;  // the folder's identity
};

// Prints the site's line and the warnings about its folder. A refused
// site is complete here.
SiteOpening openSite(const Config& config, const Mapping& mapping, size_t articles,
                     SiteFolders& folders, const std::set<std::string>& severalRows,
                     RunReport& report) {
  writeStdout("\n[" + mapping.Foldering + "] Bucket: " + mapping.Bucket +
              " | Name: " + mapping.Name + " | Articles: " + std::to_string(articles) + "\n");
  SiteOpening opening;
  if (refuseEscapingFoldering(config, mapping)) {
    ++report.sitesRefused;
    ++report.sitesFailed;
    ++report.sitesFinished;
    opening.refused = true;
    return opening;
  }
  opening.folder = folderIdentity(projectPath({config.ExportFolder, mapping.Foldering}));
  opening.shared = warnSharedFolder(mapping, opening.folder, folders);
  opening.severalRows = severalRows.contains(opening.folder);
  return opening;
}

// Builds the site of an opened row and adds what it failed to produce to
// the report. A stop asked for while it ran leaves it unfinished.
void buildSite(const Config& config, size_t mappingIdx, const Mapping& mapping, const Chunk& chunk,
               const SiteOpening& opening, RunReport& report) {
  seams::reached("site-start");
  std::unique_ptr<Exporter> exporter =
      NewExporter(config, mapping.Bucket, mapping.Foldering, mapping.Name,
                  static_cast<int64_t>(mappingIdx), opening.severalRows);
  const SiteReport site = exporter->Run(chunk);
  report.pagesFailed += site.pagesFailed;
  report.otherFilesFailed += site.otherFilesFailed;
  if (opening.shared) ++report.sitesSharingFolder;
  if (!site.clean() || opening.shared) ++report.sitesFailed;
  if (interrupt::requested()) {
    report.interrupted = true;
    report.unfinishedSites.push_back(mapping.Foldering);
    return;
  }
  ++report.sitesFinished;
  seams::reached("site-finished");
}

// Exports one site and adds what it failed to produce to the report.
void exportSite(const Config& config, size_t mappingIdx, const Mapping& mapping, const Chunk& chunk,
                SiteFolders& folders, const std::set<std::string>& severalRows, RunReport& report) {
  const SiteOpening opening = openSite(config, mapping, chunk.size(), folders, severalRows, report);
  if (opening.refused) return;
  buildSite(config, mappingIdx, mapping, chunk, opening, report);
}

// Releases a finished chunk, so that memory does not pile up from site to
// site: its articles go back to the stream to be filled again, and what the
// site's export left free goes back to the system.
void releaseChunk(Chunk& chunk, ArticlePool& pool) {
  pool.giveBack(chunk);
  platform::releaseFreeMemory();
}

// Begins the export of the chunk as the site of a mapping, beside the sites
// being exported; its lines are held until theirs are out. Returns false
// when a stop came while it waited for its turn: it is then not begun.
bool startSite(ConcurrentSites& sites, const Config& config, size_t mappingIdx,
               const Mapping& mapping, Chunk& chunk, SiteFolders& folders,
               const std::set<std::string>& severalRows, ArticlePool& pool) {
  RunReport opened;
  SiteOpening opening;
  {
    HoldStdout hold(&sites.open());
    opening = openSite(config, mapping, chunk.size(), folders, severalRows, opened);
  }
  if (opening.refused) {
    sites.close(std::move(opened));
    releaseChunk(chunk, pool);
    return true;
  }
  return sites.start(
      opening.folder, chunk,
      [&config, mappingIdx, &mapping, opening](const Chunk& articles, RunReport& report) {
        buildSite(config, mappingIdx, mapping, articles, opening, report);
      });
}

}  // namespace

RunReport runExport(Config config, const std::string& createCsv, const ExportScope& scope) {
  if (config.Memory.BatchSize < 0) {
    fatal("Error: memory.batch_size must not be negative (got " +
          std::to_string(config.Memory.BatchSize) + ")");
  }
  const int64_t splitSize = config.SplitSize < 1 ? kDefaultSplitSize : config.SplitSize;
  Chunk chunk = reserveChunk(splitSize);

  Result<std::vector<Mapping>> mappings = readCreateCsv(createCsv);
  if (!mappings) fatal("Error reading CREATE.csv: " + mappings.error().message);
  if (scope.wholeRun) {
    writeStdout("Found " + std::to_string(mappings->size()) + " bucket mappings in " + createCsv +
                "\n");
    writeStdout("Streaming snippet articles from database...\n");
  }
  const size_t mappingEnd = std::min(
      mappings->size(), scope.firstMapping + std::min(scope.mappingCount, mappings->size()));
  // The manifests of this run's sites carry its name. A scope is part of a
  // run marked by whoever cut the rows, and is given its name.
  const bool unmarked =
      scope.wholeRun && keepsManifests(config) && (config.Export.Run = markRun(config)).empty();

  ArticleQueue queue(static_cast<size_t>(config.Memory.BatchSize));
  ResultChannel result;
  // Holds at most one chunk's articles: those of the chunk just exported,
  // until the stream has filled them again.
  ArticlePool pool(static_cast<size_t>(splitSize));
  Result<std::thread> producer = startThread("producer", [&] {
    streamSnippetArticles(config.DataFolder, config.Memory.BatchSize, queue, result, &pool,
                          scope.start);
  });
  if (!producer) fatal("Error streaming articles: " + producer.error().message);

  // The rows whose sites the stream fills: from mappingIdx, the next one,
  // up to mappingEnd.
  size_t mappingIdx = scope.firstMapping;
  int64_t totalArticles = 0;
  bool scopeDone = false;
  RunReport report;
  // A run without its mark cannot be published: it counts as a failed file
  // of the run's first site.
  if (unmarked) {
    ++report.otherFilesFailed;
    ++report.sitesFailed;
  }
  SiteFolders folders;
  const std::set<std::string> severalRows = foldersOfSeveralRows(config, *mappings);
  // A stop is seen between two articles or after a site; the stream sees it
  // too and ends, and the run ends without its closing lines.
  const auto stopped = [&] {
    if (!interrupt::requested()) return false;
    report.interrupted = true;
    return true;
  };
  // Sites exported side by side when asked for; else each site is exported
  // here, before the run reads on.
  std::optional<ConcurrentSites> sites;
  if (config.Export.ConcurrentSites >= 2) {
    sites.emplace(
        static_cast<size_t>(config.Export.ConcurrentSites),
        [splitSize] { return reserveChunk(splitSize); }, pool);
  }
  // Exports the chunk as the site of the next mapping.
  const auto exportChunk = [&] {
    const Mapping& mapping = (*mappings)[mappingIdx];
    if (sites) {
      if (!startSite(*sites, config, mappingIdx, mapping, chunk, folders, severalRows, pool)) {
        report.interrupted = true;
      }
    } else {
      exportSite(config, mappingIdx, mapping, chunk, folders, severalRows, report);
      // Emptied with its room kept: the next site's chunk fills it again.
      releaseChunk(chunk, pool);
    }
    ++mappingIdx;
  };
  // Waits for the sites being exported side by side; their lines are out
  // and their reports taken in once it returns.
  const auto finishSites = [&] {
    if (sites) report += sites->finish();
  };
  while (std::optional<SnippetArticle> article = queue.take()) {
    if (stopped()) break;
    ++totalArticles;
    // Articles beyond the last mapping are counted and dropped at once:
    // nothing would ever read them.
    if (mappingIdx >= mappingEnd) {
      pool.giveBack(std::move(*article));
      continue;
    }
    // Nothing after the stream reads the raw snippet, and it is the largest
    // text of an article: a chunk does not hold on to it.
    std::string().swap(article->RawSnippet);
    chunk.push_back(std::move(*article));
    if (static_cast<int64_t>(chunk.size()) >= splitSize) {
      exportChunk();
      if (report.interrupted) break;
      if (!scope.wholeRun && mappingIdx >= mappingEnd) {
        scopeDone = true;
        break;
      }
    }
  }
  // A stopped run closes the queue, so a stream waiting for room ends too;
  // so does a scope that has all its rows.
  if (report.interrupted || scopeDone) queue.close();

  Status streamed = result.take();
  producer->join();
  // The stream's error when it was stopped says only that.
  if (stopped()) {
    finishSites();
    return report;
  }
  // The sites begun are completed first, as they would have been had each
  // been exported before the run read on.
  if (!streamed) {
    finishSites();
    fatal("Error streaming articles: " + streamed.error().message);
  }

  if (!chunk.empty() && mappingIdx < mappingEnd) exportChunk();
  finishSites();
  if (report.interrupted) return report;
  if (!scope.wholeRun) return report;
  for (; mappingIdx < mappings->size(); ++mappingIdx) {
    writeStdout("\n[" + (*mappings)[mappingIdx].Foldering + "] SKIPPED - no articles left\n");
  }
  writeStdout("\nTotal articles streamed: " + std::to_string(totalArticles) + "\n");
  writeStdout(std::string(40, '=') + "\n" + "All exports completed!\n");
  return report;
}
