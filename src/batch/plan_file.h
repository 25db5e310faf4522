// Plan files on disk.
#pragma once

#include <string>

#include "base/error.h"
#include "batch/plan.h"

// Writes the plan under a temporary name beside `path` and renames it into
// place, so that a plan file is always whole.
Status writePlanFile(const std::string& path, const Plan& plan);

// Reads and checks a plan file; the error says why it cannot be followed.
Result<Plan> readPlanFile(const std::string& path);
