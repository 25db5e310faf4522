// What the plan depends on, read from disk: the data folder's databases
// with their -wal files, and the CSV's content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "batch/plan.h"

// Every database file of the data folder (an absolute path), in stream
// order, with its fingerprint and that of its -wal file.
Result<std::vector<PlanDatabase>> fingerprintDataFolder(const std::string& folder);

// FNV-1a, 64 bits: enough to tell an edited CSV from the planned one.
uint64_t contentDigest(std::string_view content);
