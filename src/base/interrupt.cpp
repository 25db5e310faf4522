#include "base/interrupt.h"

#include <atomic>

#include "base/platform.h"

namespace interrupt {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<int> g_exitStatus{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void request(int exitStatus) {
  int none = 0;
  g_exitStatus.compare_exchange_strong(none, exitStatus, std::memory_order_relaxed);
}

bool requested() { return g_exitStatus.load(std::memory_order_relaxed) != 0; }

void installHandlers() { platform::installInterruptHandlers(&request); }

int exitStatus() { return g_exitStatus.load(std::memory_order_relaxed); }

}  // namespace interrupt
