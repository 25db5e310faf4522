/*
 * Times how long a SQLite reader waits for a lock held by another connection. A second connection
 * takes an exclusive transaction and a helper thread rolls it back after a set time, while the
 * main thread runs a query through the installed wait. The result code and the elapsed time
 * together show whether the reader waited, and for how long.
 */
#include "database/lock_wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/project.h"

namespace {

using std::chrono::milliseconds;
using testing_support::execSql;
using testing_support::TempDir;

struct LockCase {
  const char* name;
  milliseconds bound;
  milliseconds heldFor;  // the other connection's exclusive transaction
  int expected;          // the reader's result code
};

// GoogleTest finds this by name and prints the case's name instead of the struct's raw bytes.
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockWaitTest : public testing::TestWithParam<LockCase> {};

TEST_P(LockWaitTest, WaitsForALockUpToTheBoundForEveryStatement) {
  const LockCase& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path() / "t.db").string();
  execSql(path, "CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1);");

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  LockWait wait(c.bound);
  wait.install(reader);
  // Two statements one after the other, each meeting the lock anew: the
  // second must wait as long as the first, not inherit its spent clock.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([&] {
      std::this_thread::sleep_for(c.heldFor);
      sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    const int rc = sqlite3_exec(reader, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The writer may be closed only after the thread that uses it has ended; in the second case
    // that is about 800 ms after the reader gave up.
    release.join();
    sqlite3_close(writer);

    EXPECT_EQ(rc, c.expected) << sqlite3_errmsg(reader);
    // The lock's time starts running before the clock is read, hence the 50 ms of slack. Both
    // cases have a minimum of 400 ms, so the wait must last at least 350 ms and less than 1900 ms.
    const milliseconds least = std::min(c.bound, c.heldFor) - milliseconds(50);
    EXPECT_GE(waited, least);
    EXPECT_LT(waited, std::min(c.bound, c.heldFor) + milliseconds(1500));
  }
  sqlite3_close(reader);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockWaitTest,
                         testing::Values(LockCase{"ReleasedWithinTheBound", milliseconds(3000),
                                                  milliseconds(400), SQLITE_OK},
                                         LockCase{"HeldBeyondTheBound", milliseconds(400),
                                                  milliseconds(1200), SQLITE_BUSY}),
                         [](const testing::TestParamInfo<LockCase>& info) {
                           // Becomes part of the test's name, so it must be unique and hold only
                           // letters, digits or underscores.
                           return info.param.name;
                         });

}  // namespace
