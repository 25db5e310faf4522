#include "base/inline_task.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

namespace {

// Counts how many live copies of a capture there are.
struct Tracked {
  explicit Tracked(int* live) : live(live) { ++*live; }
  Tracked(const Tracked& other) : live(other.live) { ++*live; }
  Tracked(Tracked&& other) noexcept : live(other.live) { ++*live; }
  ~Tracked() { --*live; }
  int* live;
};

// A small capture lives inside the task, a large one on the heap: either way
// it runs, survives moves from task to task, and ends exactly once.
template <size_t PaddingBytes>
void checkCapture() {
  int live = 0;
  int runs = 0;
  {
    std::array<char, PaddingBytes> padding{};
    InlineTask first([tracked = Tracked(&live), padding, &runs] {
      ++runs;
      (void)padding;
    });
    EXPECT_EQ(live, 1);
    InlineTask second(std::move(first));
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    InlineTask third;
    third = std::move(second);
    EXPECT_EQ(live, 1);
    third();
    third();
    EXPECT_EQ(runs, 2);
  }
  EXPECT_EQ(live, 0);
}

TEST(InlineTaskTest, SmallAndLargeCapturesRunMoveAndEndOnce) {
  checkCapture<8>();    // inline
  checkCapture<512>();  // on the heap
}

TEST(InlineTaskTest, AssigningOverATaskEndsWhatItHeld) {
  int live = 0;
  InlineTask task([tracked = Tracked(&live)] {});
  InlineTask other([tracked = Tracked(&live), text = std::string(100, 'x')] {});
  EXPECT_EQ(live, 2);
  task = std::move(other);
  EXPECT_EQ(live, 1);
  task = InlineTask();
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(task);
}

}  // namespace
