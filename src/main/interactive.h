// The interactive mode: the operator answers for split size, template and
// worker count, confirms, and the export run starts.
#pragma once

#include <string>
#include <vector>

#include "main/config.h"
#include "main/line_reader.h"
#include "main/run_report.h"

// Asks the questions on standard output, reads the answers from `answers`
// and stores the settings in config. Unusable answers fall back to the
// defaults without a word. Returns false when the operator cancels.
bool askExportSettings(Config& config, const std::vector<std::string>& templates,
                       const std::string& defaultTemplate, LineReader& answers);

// The whole mode over standard input; returns after the export run, with
// what it failed to produce, or after the cancellation, with nothing.
RunReport runInteractive(Config& config, const std::vector<std::string>& templates,
                         const std::string& defaultTemplate, const std::string& createCsv);
