// Plans as JSON: written by the plan verb, read by every task.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "batch/plan.h"

std::string planToJson(const Plan& plan);

// Reads a plan and refuses one whose parts do not fit together: a database
// that is no plain file name of the data folder, a row that begins in a
// database the plan does not list or before the row above it, chunk sizes
// or a total that do not add up. The error says what is wrong.
Result<Plan> planFromJson(std::string_view json);
