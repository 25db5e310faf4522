// The export run: the article stream cut into chunks, one site per CREATE.csv
// row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/stream.h"
#include "main/config.h"
#include "main/run_report.h"

// The rows a run exports. The default is the whole run: every row, the
// stream from its start, and the lines that frame the sites.
struct ExportScope {
  size_t firstMapping = 0;
  size_t mappingCount = SIZE_MAX;
  // Where the chunk of firstMapping begins in the stream.
  StreamStart start;
  // The "Found" and streaming lines before the sites, the SKIPPED lines, the
  // total and the closing lines after them. Without them the stream ends as
  // soon as the last row of the scope is exported: whoever cut the rows
  // into scopes prints the lines about all of them. Only a whole run marks
  // itself (run.json) when manifests are kept; a scope's manifests carry
  // the name in config.Export.Run.
  bool wholeRun = true;
};

// Reads the mappings from createCsv (relative to the project root), streams
// the articles on a producer thread and exports chunk i of split_size
// articles as the site of mapping i. Mappings left without articles are
// reported as skipped. Returns after the closing lines with what the run
// failed to produce, or ends the process through fatal().
// A scope exports only its rows, each with the articles and the random draws
// it has in the whole run.
RunReport runExport(Config config, const std::string& createCsv, const ExportScope& scope = {});
