#include "base/string_room.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringRoom, AllocationStepsMatchCommonSizeClasses) {
  struct Case {
    size_t bytes;
    size_t step;
  };
  const Case cases[] = {{1, 16},      {40, 48},     {64, 64},      {65, 80},   {100, 112},
                        {200, 224},   {257, 320},   {320, 320},    {321, 384}, {3300, 3584},
                        {4096, 4096}, {4097, 5120}, {13600, 14336}};
  for (const Case& c : cases) EXPECT_EQ(allocationStep(c.bytes), c.step) << c.bytes;
}

TEST(StringRoom, GrowsToHoldTheTextWithBoundedSlack) {
  for (size_t size = 0; size <= 20000; size += size < 600 ? 1 : 97) {
    std::string text;
    reserveRoom(text, size);
    ASSERT_GE(text.capacity(), size);
    // Never the standard library's doubling: at most a quarter more.
    ASSERT_LE(text.capacity(), std::max<size_t>(30, size + size / 4 + 16)) << size;
  }
}

TEST(StringRoom, ReusesRoomAndReplacesContent) {
  std::string text;
  assignInRoom(text, std::string(300, 'a'));
  const size_t room = text.capacity();
  const char* data = text.data();
  // A shorter text, and a longer one within the same step, fit in place.
  assignInRoom(text, "short");
  EXPECT_EQ(text, "short");
  assignInRoom(text, std::string(room, 'b'));
  EXPECT_EQ(text, std::string(room, 'b'));
  EXPECT_EQ(text.data(), data);
  // Beyond it the text grows, and holds exactly the new bytes.
  assignInRoom(text, std::string(room + 1, 'c'));
  EXPECT_EQ(text, std::string(room + 1, 'c'));
}
