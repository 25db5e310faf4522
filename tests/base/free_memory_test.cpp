// Returning free memory to the system from several threads at once, in a
// program linked with the allocator the shipped program uses.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/platform.h"

namespace {

// The first trims of a process's life, made by eight threads at once, as
// sites side by side make them when they end together.
[[noreturn]] void trimFromEightThreadsAtOnce() {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&go] {
      while (!go.load()) std::this_thread::yield();
      platform::releaseFreeMemory();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  _exit(0);
}

TEST(ReleaseFreeMemory, ThreadsReturningMemoryAtOnceForTheFirstTimeAllSucceed) {
  // Only a process that has never trimmed can show it, so each round is a
  // new child of this one, which never trims itself.
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) trimFromEightThreadsAtOnce();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << ": the child ended with status " << status;
  }
}

}  // namespace
