// Whether a plan still describes the project it was made from.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "batch/plan.h"
#include "records/config.h"

// The databases then and now: the error names the first database that was
// added, removed or changed, and what about it changed.
Status compareDatabases(const std::vector<PlanDatabase>& then,
                        const std::vector<PlanDatabase>& now);

// The plan against the configuration, the CSV's content and the data
// folder's databases as they are now.
Status checkPlanCurrent(const Plan& plan, const Config& config, std::string_view csvContent,
                        const std::vector<PlanDatabase>& databases);
