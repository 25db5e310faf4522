// Waiting for another process's lock on a database. Scrapers write the
// databases while the export reads them: a commit locks the file for a few
// milliseconds, a long transaction for a second or so. The stream waits
// such a lock out, up to a bound, instead of failing at once; a lock that
// lasts longer fails the statement with "database is locked".
#pragma once

#include <sqlite3.h>

#include <chrono>

// Longer than a writer's commit or a second-long exclusive transaction,
// short enough that a run stuck behind a lock that stays ends with a
// message while the operator is still watching.
inline constexpr std::chrono::milliseconds kLockWaitBound{5000};

// The wait of one handle: installed as the handle's busy handler, it sleeps
// in short steps until the lock is gone, the bound has passed since the
// statement first met the lock, or a stop of the run is asked for. Every
// statement on the handle gets it: preparing (which reads the schema) as
// well as each step. Must outlive the handle it is installed on.
class LockWait {
 public:
  explicit LockWait(std::chrono::milliseconds bound = kLockWaitBound) : bound_(bound) {}
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  void install(sqlite3* db);

 private:
  // The library's busy handler: nonzero to try again, 0 to give up.
  static int onBusy(void* self, int attempts);

  const std::chrono::milliseconds bound_;
  std::chrono::steady_clock::time_point firstBusy_;
};
