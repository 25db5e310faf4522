/*
 * Keeps process-wide tallies in independent relaxed atomics, which need no lock because they guard
 * no other data.
 */
#include "base/failure_count.h"

#include <atomic>

namespace {

std::atomic<int64_t> g_pages{0};
std::atomic<int64_t> g_otherFiles{0};
std::atomic<int64_t> g_all{0};

}  // namespace

void countFailure(Failure what) {
  if (what == Failure::kPage) g_pages.fetch_add(1, std::memory_order_relaxed);
  if (what == Failure::kOtherFile) g_otherFiles.fetch_add(1, std::memory_order_relaxed);
  g_all.fetch_add(1, std::memory_order_relaxed);
}

FailureCounts failureCounts() {
  // Three separate loads: a failure counted meanwhile may show in one total and not another.
  return FailureCounts{g_pages.load(std::memory_order_relaxed),
                       g_otherFiles.load(std::memory_order_relaxed),
                       g_all.load(std::memory_order_relaxed)};
}
