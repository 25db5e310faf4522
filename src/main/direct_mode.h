// The direct mode: command-line overrides on top of config.json, and the
// summary printed before the export run.
#pragma once

#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/config.h"

// Applies -split-size, -template and -workers. A -template that is a number
// from 1 to the catalogue's size picks that entry; a name whose file does not
// exist in the templates folder prints a warning and keeps the configured
// template. The worker count ends up at least 1.
void applyDirectOverrides(Config& config, const CommandLine& flags,
                          const std::vector<std::string>& catalogue);

// The lines that describe the run's settings, ending in a line of dashes.
std::string directSummary(const Config& config, const std::string& createCsv);
