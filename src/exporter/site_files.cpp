/*
 * Decides from the previous manifest which files can stay as they are and builds the entries for
 * the next one. open loads and indexes the old entries; the lookups after it only read them. A
 * file counts as unchanged when digest, size and modification time all agree, so its content need
 * not be read back.
 */
#include "exporter/site_files.h"

#include "base/console.h"
#include "exporter/file_output.h"

SiteFiles SiteFiles::open(SiteFilesPlace place, SiteReport& report) {
  SiteFiles files(std::move(place));
  const std::string& path = files.place_.manifestPath;
  // The first run that keeps a manifest finds none.
  if (pathState(path) == PathState::kMissing) return files;
  const auto refuse = [&](const std::string& why) {
    writeStdout("Warning: ignoring the manifest " + path + ": " + why +
                "; no file is left alone or removed as stale\n");
    ++report.siteProblems;
    // At this point only the place is set, so the caller gets an object with no previous entries.
    // The move is spelled out because files is captured by reference and would otherwise be
    // copied.
    return std::move(files);
  };
  Result<std::string> text = readWholeFile(path);
  if (!text) return refuse(text.error().message);
  Result<Manifest> manifest = parseManifest(*text);
  if (!manifest) return refuse(manifest.error().message);
  if (manifest->bucket != files.place_.bucket || manifest->foldering != files.place_.foldering) {
    return refuse("it is the manifest of bucket " + manifest->bucket + " (foldering " +
                  manifest->foldering + ")");
  }
  files.hasPrevious_ = true;
  files.previous_ = std::move(manifest->files);
  for (size_t i = 0; i < files.previous_.size(); ++i) {
    // Positions, unlike pointers, stay right when the object is copied. Of two entries with equal
    // keys, emplace keeps the first.
    files.previousByKey_.emplace(platform::fileNameKey(files.previous_[i].path), i);
  }
  return files;
}

const ManifestEntry* SiteFiles::previousEntry(std::string_view name) const {
  if (previousByKey_.empty()) return nullptr;
  const auto found = previousByKey_.find(platform::fileNameKey(name));
  return found == previousByKey_.end() ? nullptr : &previous_[found->second];
}

std::optional<ManifestEntry> SiteFiles::unchanged(std::string_view name,
                                                  const ContentDigest& digest,
                                                  const std::string& path) const {
  const ManifestEntry* before = previousEntry(name);
  // The digest is compared first, so new content is settled without a status query.
  if (before == nullptr || before->size != digest.size || before->hash != digest.hash) {
    return std::nullopt;
  }
  // Changed since (by hand, or by a run that did not finish): written anew.
  const platform::FileStamp now = platform::pathStamp(path);
  // Equality is exact: a file of 1200 bytes with the recorded size but a time one nanosecond off
  // is written again.
  if (now.error != 0 || !now.isRegularFile || now.size != before->size ||
      now.modifiedNs != before->modifiedNs) {
    return std::nullopt;
  }
  ManifestEntry entry = *before;
  // The run's spelling replaces the recorded one, which may differ though both give the same key.
  entry.path = std::string(name);
  return entry;
}

ManifestEntry SiteFiles::entryFor(std::string_view name, ContentDigest digest,
                                  const platform::FileStamp& stamp) {
  ManifestEntry entry;
  entry.path = std::string(name);
  entry.size = digest.size;
  entry.modifiedNs = stamp.modifiedNs;
  entry.hash = std::move(digest.hash);
  entry.type = std::string(contentTypeFor(name));
  return entry;
}

std::optional<ManifestEntry> SiteFiles::entryOfKept(std::string_view name) const {
  const std::string path = inFolder(place_.sitePath, name);
  const platform::FileStamp stamp = platform::pathStamp(path);
  if (stamp.error != 0 || !stamp.isRegularFile) return std::nullopt;
  // With no new content to compare, matching size and time are enough to reuse the recorded hash;
  // otherwise the file is read and hashed.
  if (const ManifestEntry* before = previousEntry(name);
      before != nullptr && before->size == stamp.size && before->modifiedNs == stamp.modifiedNs) {
    ManifestEntry entry = *before;
    entry.path = std::string(name);
    entry.type = std::string(contentTypeFor(name));
    return entry;
  }
  Result<std::string> content = readWholeFile(path);
  if (!content) return std::nullopt;
  // Read after the status query: a file that changed in between is
  // written anew by the next run, which finds another time.
  return entryFor(name, digestOf(*content), stamp);
}
