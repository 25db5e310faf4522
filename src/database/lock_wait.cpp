#include "database/lock_wait.h"

#include <algorithm>
#include <thread>

#include "base/interrupt.h"
#include "base/seams.h"

namespace {

// Short enough that a stop is seen at once and a lock released is used
// soon after; long enough that waiting costs next to nothing.
constexpr std::chrono::milliseconds kStep{20};

}  // namespace

void LockWait::install(sqlite3* db) { sqlite3_busy_handler(db, &LockWait::onBusy, this); }

int LockWait::onBusy(void* self, int attempts) {
  auto* wait = static_cast<LockWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  // The library counts the calls for one lock from 0: the first call of
  // each wait starts its clock.
  if (attempts == 0) {
    wait->firstBusy_ = now;
    seams::reached("lock-wait");
  }
  if (interrupt::requested()) return 0;
  const auto left = wait->bound_ - (now - wait->firstBusy_);
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, left));
  return interrupt::requested() ? 0 : 1;
}
