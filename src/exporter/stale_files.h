// Removal of the files a site no longer has: those its previous manifest
// lists and its current run neither produced nor tried to produce. The
// previous manifest came from disk and is trusted with nothing but names
// that parseManifest let pass: single names of the kinds the program
// writes, so a removal never leaves the site folder; and of those only
// regular files are removed, never a link (or what it points to) or a
// folder.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "exporter/exporter.h"
#include "exporter/site_files.h"

struct StaleRemoval {
  int64_t removed = 0;
  // Stale files that are still there because removing them failed (each
  // told by a warning and counted in the report).
  std::vector<std::string> left;
};

// `triedKeys` holds platform::fileNameKey of every name the run produced
// or tried to produce.
StaleRemoval removeStaleFiles(const SiteFiles& files,
                              const std::unordered_set<std::string>& triedKeys, SiteReport& report);
