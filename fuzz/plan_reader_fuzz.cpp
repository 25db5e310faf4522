// Plan files from disk, possibly corrupt or edited: reading gives a plan
// whose parts fit together, or a described fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "batch/plan_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view json(reinterpret_cast<const char*>(data), size);
  Result<Plan> plan = planFromJson(json);
  if (!plan) {
    if (plan.error().message.empty()) std::abort();
    return 0;
  }
  // What was accepted is written and read back the same.
  if (plan->rows.size() > plan->csvRows || plan->splitSize < 1) std::abort();
  for (const PlanRow& row : plan->rows) {
    if (row.articles < 1 || row.articles > plan->splitSize || row.firstId < 1) std::abort();
  }
  Result<Plan> again = planFromJson(planToJson(*plan));
  if (!again || again->rows.size() != plan->rows.size() ||
      again->totalArticles != plan->totalArticles) {
    std::abort();
  }
  return 0;
}
