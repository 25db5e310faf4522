#include "buffered/buffered.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WindowCase {
  const char* name;
  size_t windowSize;
  std::vector<size_t> writes;  // sizes of the pieces written in turn
};

// Whatever the sizes, the window holds the first bytes written, in order,
// and never a byte beyond its end; the rest reaches the overflow, in order.
TEST(BufferedWriterWindow, WindowHoldsTheFirstBytesAndTheOverflowTheRest) {
  const std::vector<WindowCase> cases = {
      {"nothing written", 100, {}},
      {"empty pieces", 4, {0, 4, 0, 0}},
      {"no window at all", 0, {5, 3}},
      {"fits with room to spare", 10, {3, 4}},
      {"fills the window exactly", 10, {3, 7}},
      {"one byte beyond", 10, {3, 7, 1}},
      {"a piece across the window's end", 10, {4, 9, 2}},
      {"a first piece larger than the window", 10, {25}},
      {"overflow larger than the buffer", 10, {3, 70000, 2}},
      {"overflow passed straight through", 10, {10, 70000, 5}},
  };
  for (const WindowCase& c : cases) {
    constexpr size_t kGuard = 16;
    std::string window(c.windowSize + kGuard, '#');
    std::string overflow;
    StringSink sink(overflow);
    std::string expected;
    size_t used = 0;
    {
      bufferedWriter writer(window.data(), c.windowSize, sink);
      for (size_t i = 0; i < c.writes.size(); ++i) {
        const std::string piece(c.writes[i], static_cast<char>('a' + i));
        ASSERT_TRUE(writer.Write(piece)) << c.name;
        expected += piece;
      }
      ASSERT_TRUE(writer.Flush()) << c.name;
      used = writer.windowUsed();
    }
    ASSERT_EQ(used, std::min(expected.size(), c.windowSize)) << c.name;
    EXPECT_EQ(window.substr(0, used) + overflow, expected) << c.name;
    EXPECT_EQ(window.substr(c.windowSize), std::string(kGuard, '#')) << c.name;
  }
}

// A writer without a window buffers and hands everything to its
// destination, as before.
TEST(BufferedWriterWindow, WriterWithoutWindowSendsEverythingToItsDestination) {
  std::string out;
  StringSink sink(out);
  bufferedWriter writer(sink);
  ASSERT_TRUE(writer.Write("abc"));
  ASSERT_TRUE(writer.Write(std::string(70000, 'x')));
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(out, "abc" + std::string(70000, 'x'));
}

}  // namespace
