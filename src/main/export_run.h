// The export run: the article stream cut into chunks, one site per CREATE.csv
// row.
#pragma once

#include <string>

#include "main/config.h"

// Reads the mappings from createCsv (relative to the project root), streams
// the articles on a producer thread and exports chunk i of split_size
// articles as the site of mapping i. Mappings left without articles are
// reported as skipped. Returns after the closing lines, or ends the process
// through fatal().
void runExport(Config config, const std::string& createCsv);
