#include "base/serial_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "base/seams.h"

namespace {

using namespace std::chrono_literals;

// Refuses the executor's thread while it lives, as a system out of threads
// would.
class NoWriterThread {
 public:
  NoWriterThread() {
    seams::setThreadStartHook([](std::string_view kind) { return kind == "writer"; });
  }
  ~NoWriterThread() { seams::setThreadStartHook(nullptr); }
  NoWriterThread(const NoWriterThread&) = delete;
  NoWriterThread& operator=(const NoWriterThread&) = delete;
};

TEST(SerialExecutorTest, RunsEveryTaskInPostingOrderOnAnotherThread) {
  for (size_t pending : {0, 1, 3, 64}) {
    std::vector<int> done;  // touched by the executor's thread only, until finish
    std::thread::id runner;
    SerialExecutor executor(pending);
    for (int i = 0; i < 5000; ++i) {
      executor.post([&, i] {
        runner = std::this_thread::get_id();
        done.push_back(i);
      });
    }
    executor.finish();
    ASSERT_EQ(done.size(), 5000u) << "pending " << pending;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(done[i], i) << "pending " << pending;
    EXPECT_NE(runner, std::this_thread::get_id());
  }
}

TEST(SerialExecutorTest, AThrowingTaskStopsTheRestAndSurfacesInFinish) {
  std::vector<int> done;
  SerialExecutor executor(2);
  // Far more tasks after the failure than there is room for: posting must
  // never wait for a thread that no longer runs them.
  auto poster = std::async(std::launch::async, [&] {
    for (int i = 0; i < 1000; ++i) {
      executor.post([&, i] {
        if (i == 10) throw std::runtime_error("disk on fire");
        done.push_back(i);
      });
    }
  });
  ASSERT_EQ(poster.wait_for(10s), std::future_status::ready);
  try {
    executor.finish();
    FAIL() << "finish did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk on fire");
  }
  ASSERT_EQ(done.size(), 10u);
  EXPECT_EQ(done.back(), 9);
  executor.finish();  // a second finish has nothing more to say
}

TEST(SerialExecutorTest, WithoutAThreadTasksRunInsidePostAndAFailureWaitsForFinish) {
  NoWriterThread refused;
  std::vector<int> done;
  SerialExecutor executor(2);
  for (int i = 0; i < 20; ++i) {
    // Each task before has run by the time post returned.
    ASSERT_EQ(done.size(), static_cast<size_t>(std::min(i, 10)));
    executor.post([&, i] {
      if (i == 10) throw std::runtime_error("disk on fire");
      done.push_back(i);
    });
  }
  // The failure stopped the tasks after it and is told by finish, as with
  // a thread.
  try {
    executor.finish();
    FAIL() << "finish did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk on fire");
  }
  EXPECT_EQ(done.size(), 10u);
}

TEST(SerialExecutorTest, DestructionWaitsForPostedTasks) {
  std::vector<int> done;
  {
    SerialExecutor executor(8);
    for (int i = 0; i < 100; ++i) executor.post([&, i] { done.push_back(i); });
  }
  EXPECT_EQ(done.size(), 100u);
}

}  // namespace
