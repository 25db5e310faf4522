// The configuration record decoded from config.json, shared by start-up,
// the export run and every site exporter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultStorageEndpoint = "https://storage.googleapis.com";

struct ExportConfig {
  bool GenerateSitemap = false;  // generate_sitemap
  bool GenerateIndex = false;    // generate_index (carried, not read)
  bool GenerateAbout = false;    // generate_about (carried, not read)
  int64_t RelatedCount = 0;      // related_articles_count (carried, not read)
  // concurrent_sites: how many sites are exported at the same time; below
  // 2, one after another.
  int64_t ConcurrentSites = 0;
  // manifest: keep a manifest of each site's files, and leave a file whose
  // new bytes are already on disk alone.
  bool Manifest = false;
  // remove_stale: also remove the files a site's previous manifest lists
  // that its run no longer produces; implies Manifest.
  bool RemoveStale = false;
  // Not a key: the name of the export run, which its manifests carry; set
  // by the run when it starts.
  std::string Run;
};

struct MemoryConfig {
  int64_t BatchSize = 0;  // batch_size
};

struct Config {
  int64_t SplitSize = 0;     // split_size
  int64_t WorkerCount = 0;   // worker_count
  std::string Template;      // template
  std::string ExportFolder;  // export_folder
  std::string DataFolder;    // data_folder
  std::string InjectFolder;  // inject_folder
  ExportConfig Export;       // export
  MemoryConfig Memory;       // memory
  // storage_endpoint: the public object store's origin; a trailing "/" is
  // removed. Empty means kDefaultStorageEndpoint.
  std::string StorageEndpoint;
  // random_seed: with a seed other than 0, every random draw of a site
  // follows from it, so an export can be repeated byte for byte; 0 (or
  // absent) draws an unpredictable seed for each run.
  int64_t RandomSeed = 0;
};

// The endpoint to use for a configuration: the configured one without
// trailing "/", or the default. Inline, so that the exporter can use it
// without the start-up code.
inline std::string storageEndpoint(const Config& config) {
  std::string endpoint = config.StorageEndpoint;
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  if (endpoint.empty()) return std::string(kDefaultStorageEndpoint);
  return endpoint;
}
