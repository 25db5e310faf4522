/*
 * Decides whether a plan still fits the project by comparing what it recorded with the present CSV
 * content, configuration and database fingerprints. checkPlanCurrent runs the cheap comparisons
 * first and ends in compareDatabases, which also works alone on two fingerprint lists. The first
 * difference found ends the check and becomes the error text.
 */
#include "batch/plan_check.h"

#include <string>

#include "batch/fingerprint.h"

namespace {

std::string change(const char* what, int64_t then, int64_t now) {
  return std::string(what) + " " + std::to_string(then) + " -> " + std::to_string(now);
}

// What differs between two fingerprints of one file, or "".
std::string fileChange(const FileFingerprint& then, const FileFingerprint& now) {
  // One difference is reported, in the order size, counter, time, so a file with a new time alone
  // still counts as changed.
  if (then.size != now.size) return change("size", then.size, now.size);
  if (then.counter != now.counter) return change("change counter", then.counter, now.counter);
  if (then.modified != now.modified)
    return change("modification time", then.modified, now.modified);
  return "";
}

}  // namespace

// Walks both lists in step, so both must be sorted by name without duplicates. With a, c then and
// a, b, c now, the second step finds b before c and reports b as added.
Status compareDatabases(const std::vector<PlanDatabase>& then,
                        const std::vector<PlanDatabase>& now) {
  size_t i = 0;
  size_t j = 0;
  while (i < then.size() || j < now.size()) {
    if (j == now.size() || (i < then.size() && then[i].name < now[j].name)) {
      return fail("database " + then[i].name + " is gone");
    }
    if (i == then.size() || now[j].name < then[i].name) {
      return fail("database " + now[j].name + " was added");
    }
    // Past the two branches above, both indexes are in range and the names are equal.
    const PlanDatabase& a = then[i];
    const PlanDatabase& b = now[j];
    if (std::string what = fileChange(a.file, b.file); !what.empty()) {
      return fail("database " + a.name + " changed (" + what + ")");
    }
    if (a.wal.has_value() != b.wal.has_value()) {
      return fail("database " + a.name + " changed (its -wal file " +
                  (a.wal ? "is gone" : "appeared") + ")");
    }
    // The check above leaves both -wal fingerprints present or both absent, so b.wal can be read
    // whenever a.wal can.
    if (a.wal) {
      if (std::string what = fileChange(*a.wal, *b.wal); !what.empty()) {
        return fail("database " + a.name + " changed (its -wal file: " + what + ")");
      }
    }
    ++i;
    ++j;
  }
  return {};
}

Status checkPlanCurrent(const Plan& plan, const Config& config, std::string_view csvContent,
                        const std::vector<PlanDatabase>& databases) {
  // The digest is computed only when the sizes agree.
  if (static_cast<int64_t>(csvContent.size()) != plan.csvSize ||
      contentDigest(csvContent) != plan.csvDigest) {
    return fail(plan.createCsv + " changed");
  }
  // Compares config.json's own value, not plan.splitSize, which can differ: makePlan cuts by 5000
  // when the configured size is below 1.
  if (config.SplitSize != plan.configSplitSize) {
    // With an empty label change() gives " 5000 -> 2000"; substr(1) drops the leading space.
    return fail("split_size in config.json changed (" +
                change("", plan.configSplitSize, config.SplitSize).substr(1) + ")");
  }
  if (config.Memory.BatchSize != plan.batchSize) {
    return fail("memory.batch_size in config.json changed (" +
                change("", plan.batchSize, config.Memory.BatchSize).substr(1) + ")");
  }
  return compareDatabases(plan.databases, databases);
}
