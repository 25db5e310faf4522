// The plan verb's work: the project streamed once, nothing rendered.
#pragma once

#include <string>

#include "batch/plan.h"
#include "records/config.h"

struct PlanOutcome {
  Plan plan;
  bool interrupted = false;  // a stop came first; the plan is not whole
};

// Streams every article as the export run does and notes where each row's
// chunk begins, printing the "Found" line, one line per planned site as its
// chunk ends, the SKIPPED lines and the total. The databases are
// fingerprinted before and after: a plan of databases that changed while
// they were streamed is refused. Fatal errors end the process.
PlanOutcome makePlan(const Config& config, const std::string& createCsv);
