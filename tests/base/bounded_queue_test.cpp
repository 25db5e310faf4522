#include "base/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for a thread that could go on to have gone on.
constexpr auto kSettle = 50ms;
// A wait that only a lost wake-up would exhaust, also where thread
// hand-overs are slow: under wine 20000 of them take over ten seconds, and
// over a minute while the other test programs load every core.
constexpr auto kHang = 180s;

TEST(BoundedQueueTest, DeliversEveryItemInOrderAcrossThreads) {
  for (size_t capacity : {0, 1, 7, 64, 1000}) {
    BoundedQueue<int> queue(capacity);
    constexpr int kItems = 20000;
    std::thread putter([&] {
      for (int i = 0; i < kItems; ++i) ASSERT_TRUE(queue.put(i));
      queue.close();
    });
    auto taker = std::async(std::launch::async, [&] {
      std::vector<int> received;
      while (std::optional<int> item = queue.take()) received.push_back(*item);
      return received;
    });
    ASSERT_EQ(taker.wait_for(kHang), std::future_status::ready) << "capacity " << capacity;
    putter.join();
    std::vector<int> received = taker.get();
    ASSERT_EQ(received.size(), static_cast<size_t>(kItems)) << "capacity " << capacity;
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(received[i], i) << "capacity " << capacity;
  }
}

TEST(BoundedQueueTest, PutBlocksOnlyWhileFull) {
  BoundedQueue<int> queue(2);
  ASSERT_TRUE(queue.put(1));
  ASSERT_TRUE(queue.put(2));
  std::atomic<bool> thirdIn = false;
  std::thread putter([&] {
    queue.put(3);
    thirdIn = true;
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(thirdIn);
  EXPECT_EQ(queue.take(), 1);
  putter.join();
  EXPECT_TRUE(thirdIn);
  EXPECT_EQ(queue.take(), 2);
  EXPECT_EQ(queue.take(), 3);
}

TEST(BoundedQueueTest, APutterUsesTheTimeItWouldWaitOnlyWhenFull) {
  BoundedQueue<int> queue(2);
  int calls = 0;
  const auto count = [&] { ++calls; };
  ASSERT_TRUE(queue.put(1, count));
  ASSERT_TRUE(queue.put(2, count));
  EXPECT_EQ(calls, 0);
  // Full: the putter's own work runs once, without the queue's lock (a
  // take from it would otherwise deadlock), and the put then waits.
  std::atomic<bool> thirdIn = false;
  std::thread putter([&] {
    queue.put(3, [&] {
      ++calls;
      EXPECT_EQ(queue.take(), 1);
    });
    thirdIn = true;
  });
  putter.join();
  EXPECT_TRUE(thirdIn);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(queue.take(), 2);
  EXPECT_EQ(queue.take(), 3);
}

TEST(BoundedQueueTest, CapacityZeroHandsOver) {
  BoundedQueue<int> queue(0);
  std::atomic<bool> handedOver = false;
  std::thread putter([&] {
    queue.put(7);
    handedOver = true;
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(handedOver) << "a put must wait for its taker";
  EXPECT_EQ(queue.take(), 7);
  putter.join();
  EXPECT_TRUE(handedOver);
}

TEST(BoundedQueueTest, AWaitingTakerGetsALoneItemWhileThePutterWaitsForIt) {
  // The putter adds one item and then waits for the taker's answer: the
  // taker must not sleep until more items come.
  BoundedQueue<int> queue(1000);
  std::promise<void> answered;
  auto answer = answered.get_future();
  std::thread taker([&] {
    if (queue.take() == 5) answered.set_value();
  });
  std::this_thread::sleep_for(kSettle);  // the taker is waiting now
  queue.put(5);
  EXPECT_EQ(answer.wait_for(kHang), std::future_status::ready);
  queue.close();  // lets a taker that never woke finish
  taker.join();
}

TEST(BoundedQueueTest, ABlockedPutterGoesOnOnceOneItemIsTaken) {
  // The taker takes one item and then waits for the putter: the putter must
  // not sleep until the queue has drained further.
  BoundedQueue<int> queue(4);
  for (int i = 0; i < 4; ++i) queue.put(i);
  auto putter = std::async(std::launch::async, [&] { return queue.put(4); });
  std::this_thread::sleep_for(kSettle);  // the putter is waiting now
  EXPECT_EQ(queue.take(), 0);
  EXPECT_EQ(putter.wait_for(kHang), std::future_status::ready);
  queue.close();  // lets a putter that never woke finish
  EXPECT_TRUE(putter.get());
}

TEST(BoundedQueueTest, CloseLetsTakersDrainThenEnds) {
  BoundedQueue<int> queue(4);
  queue.put(1);
  queue.put(2);
  queue.close();
  EXPECT_FALSE(queue.put(3));
  EXPECT_EQ(queue.take(), 1);
  EXPECT_EQ(queue.take(), 2);
  EXPECT_EQ(queue.take(), std::nullopt);
  EXPECT_EQ(queue.take(), std::nullopt);
}

TEST(BoundedQueueTest, CloseReleasesBlockedPutterAndTaker) {
  BoundedQueue<int> full(1);
  full.put(1);
  BoundedQueue<int> empty(1);
  auto putter = std::async(std::launch::async, [&] { return full.put(2); });
  auto taker = std::async(std::launch::async, [&] { return empty.take(); });
  std::this_thread::sleep_for(kSettle);
  full.close();
  empty.close();
  ASSERT_EQ(putter.wait_for(kHang), std::future_status::ready);
  ASSERT_EQ(taker.wait_for(kHang), std::future_status::ready);
  EXPECT_FALSE(putter.get());
  EXPECT_EQ(taker.get(), std::nullopt);
}

}  // namespace
