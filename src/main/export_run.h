// The export run: the article stream cut into chunks, one site per CREATE.csv
// row.
#pragma once

#include <string>

#include "main/config.h"
#include "main/run_report.h"

// Reads the mappings from createCsv (relative to the project root), streams
// the articles on a producer thread and exports chunk i of split_size
// articles as the site of mapping i. Mappings left without articles are
// reported as skipped. Returns after the closing lines with what the run
// failed to produce, or ends the process through fatal().
RunReport runExport(Config config, const std::string& createCsv);
