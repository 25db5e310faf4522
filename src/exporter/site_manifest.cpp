// The end of a site's run when the manifest is kept: every name the run
// produced or tried to produce gets its entry (from what was written or
// left alone, else from the file kept on disk), stale files go when asked,
// and the manifest is written whole.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/console.h"
#include "base/interrupt.h"
#include "base/platform.h"
#include "exporter/file_output.h"
#include "exporter/replace_file.h"
#include "exporter/site_exporter.h"
#include "exporter/stale_files.h"

namespace {

// The names besides the pages, each produced or tried by every run.
constexpr std::string_view kSiteNames[] = {"robots.txt", "ars.js",     "head1.js",
                                           "head2.js",   "index.html", "sitemap.xml"};

std::string folderOf(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !platform::isPathSeparator(path[end - 1])) --end;
  return path.substr(0, end > 0 ? end - 1 : 0);
}

}  // namespace

bool SiteExporter::writeSiteFile(std::string_view name, const std::string& path,
                                 std::string_view content, int mode,
                                 ProducedFiles& produced) const {
  const auto write = [&](platform::FileStamp* stamp) {
    return writeFileReporting(path, content, mode, stamp);
  };
  if (!siteFiles_) return write(nullptr);
  return siteFiles_->write(name, path, content, produced, write);
}

void SiteExporter::finishSiteFiles(std::span<const SnippetArticle> articles, SiteReport& report) {
  // An unfinished run leaves the previous manifest: the files it rewrote
  // no longer match it, so the next run writes them again.
  if (!siteFiles_ || interrupt::requested()) return;

  // Every name tried, once, by the key under which the system tells names
  // apart; the later spelling of two that name one file wins, as its page
  // does.
  std::vector<std::string> names;
  std::unordered_map<std::string, size_t> nameIndex;
  const auto tryName = [&](std::string name) {
    const auto [at, added] = nameIndex.try_emplace(platform::fileNameKey(name), names.size());
    if (added) {
      names.push_back(std::move(name));
    } else {
      names[at->second] = std::move(name);
    }
  };
  for (const SnippetArticle& article : articles) tryName(article.Slug + ".html");
  for (std::string_view name : kSiteNames) tryName(std::string(name));

  // What the threads wrote or left alone. A file produced twice (two pages
  // of one name) holds whichever write came last: it is read back.
  std::unordered_map<std::string, ManifestEntry> written;
  std::unordered_set<std::string> twice;
  for (ManifestEntry& entry : produced_) {
    std::string key = platform::fileNameKey(entry.path);
    if (!written.try_emplace(key, std::move(entry)).second) twice.insert(std::move(key));
  }
  produced_.clear();

  Manifest manifest{config_.Export.Run, bucket_, foldering_, {}};
  for (const std::string& name : names) {
    if (!isSiteFileName(name)) continue;  // never written: no file of the site
    const std::string key = platform::fileNameKey(name);
    if (const auto found = written.find(key); found != written.end() && !twice.contains(key)) {
      manifest.files.push_back(std::move(found->second));
    } else if (std::optional<ManifestEntry> kept = siteFiles_->entryOfKept(name)) {
      manifest.files.push_back(std::move(*kept));
    }
  }

  // A folder that another row's site is written into holds that site's
  // files too: none of them is this site's to remove.
  if (config_.Export.RemoveStale && !sharesFolder_ && siteFiles_->hasPrevious()) {
    std::unordered_set<std::string> triedKeys;
    for (const auto& [key, index] : nameIndex) triedKeys.insert(key);
    const StaleRemoval removal = removeStaleFiles(*siteFiles_, triedKeys, report);
    for (const std::string& name : removal.left) {
      if (std::optional<ManifestEntry> kept = siteFiles_->entryOfKept(name)) {
        manifest.files.push_back(std::move(*kept));
      }
    }
    if (removal.removed > 0) {
      writeStdout("  Removed " + std::to_string(removal.removed) + " stale files\n");
    }
  }

  std::sort(manifest.files.begin(), manifest.files.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  const std::string& path = siteFiles_->place().manifestPath;
  if (Status made = makeFolderTree(folderOf(path)); !made) {
    writeStdout("Warning: could not create manifest folder: " + made.error().message + "\n");
    ++report.otherFilesFailed;
    return;
  }
  if (!writeFileReplacing(path, manifestJson(manifest), 0644)) ++report.otherFilesFailed;
}
