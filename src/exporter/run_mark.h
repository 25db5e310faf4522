// The mark of an export run that keeps manifests: <export folder>/.snipsite/
// run.json names the run, and every manifest the run writes carries the
// same name, so that a publishing step uploads exactly the sites the last
// run exported to their end.
#pragma once

#include <string>

#include "records/config.h"

// Whether the configuration keeps manifests (export.manifest, or
// export.remove_stale, which implies it).
inline bool keepsManifests(const Config& config) {
  return config.Export.Manifest || config.Export.RemoveStale;
}

// Writes the mark of a run that begins now and returns its name (the
// moment in nanoseconds since 1970, as decimal digits). A mark that cannot
// be written is told by a "Warning: " line, and "" is returned.
std::string markRun(const Config& config);
