// SiteFiles: what a site's export knows of the files of its folder when the
// manifest is kept — the previous manifest, read before the first file is
// written — and the writes that leave a file alone when its new bytes are
// already there. Read-only once made, so every thread of a site run asks it
// at once; each thread lists what it produced in its own ProducedFiles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/platform.h"
#include "exporter/content_hash.h"
#include "exporter/exporter.h"
#include "exporter/manifest.h"

// The entries of the files one thread wrote or left alone, in that order.
using ProducedFiles = std::vector<ManifestEntry>;

struct SiteFilesPlace {
  std::string bucket;
  std::string foldering;
  std::string sitePath;      // the site folder
  std::string manifestPath;  // <export>/.snipsite/<foldering>/manifest.json
};

class SiteFiles {
 public:
  // Reads the previous manifest at place.manifestPath. None is no warning;
  // one that cannot be read, does not pass parseManifest or names another
  // site is told by one "Warning: " line (counted in `report`) and then
  // counts as none: it leaves nothing alone and removes nothing.
  static SiteFiles open(SiteFilesPlace place, SiteReport& report);

  const SiteFilesPlace& place() const { return place_; }
  // Whether a previous manifest was read and passed.
  bool hasPrevious() const { return hasPrevious_; }
  const std::vector<ManifestEntry>& previous() const { return previous_; }

  // The previous entry of `name`, by the key the system tells names apart
  // by, or null.
  const ManifestEntry* previousEntry(std::string_view name) const;

  // The entry for `name` at `path` when the file there still is what the
  // previous manifest says and `digest` says its new bytes are the same:
  // size and modification time from one status query, no read.
  std::optional<ManifestEntry> unchanged(std::string_view name, const ContentDigest& digest,
                                         const std::string& path) const;

  // Writes `content` as the file `name` at `path` with `write`, unless it
  // is unchanged; either way its entry goes into `produced`, as long as
  // the file is whole. `write(stamp)` returns whether it wrote the file
  // whole, filling `stamp`.
  template <class Write>
  bool write(std::string_view name, const std::string& path, std::string_view content,
             ProducedFiles& produced, Write write) const {
    ContentDigest digest = digestOf(content);
    if (std::optional<ManifestEntry> same = unchanged(name, digest, path)) {
      produced.push_back(std::move(*same));
      return true;
    }
    platform::FileStamp stamp;
    if (!write(&stamp)) return false;
    produced.push_back(entryFor(name, std::move(digest), stamp));
    return true;
  }

  // The entry of a file just written.
  static ManifestEntry entryFor(std::string_view name, ContentDigest digest,
                                const platform::FileStamp& stamp);

  // The entry of a file this run did not write (an old page kept because
  // its new one failed, a script copy kept, the sitemap left alone): from
  // the previous manifest when the file is as it says, else by reading it.
  // Nothing when no regular file is there.
  std::optional<ManifestEntry> entryOfKept(std::string_view name) const;

 private:
  explicit SiteFiles(SiteFilesPlace place) : place_(std::move(place)) {}

  SiteFilesPlace place_;
  bool hasPrevious_ = false;
  std::vector<ManifestEntry> previous_;
  std::unordered_map<std::string, size_t> previousByKey_;
};
