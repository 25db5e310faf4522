// Random streams: bounds and uniformity of their draws, streams that follow
// from their keys alone, and keys that keep their draws uniform from one
// article to the next.
#include "base/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

RandomStream& source() {
  static RandomStream stream(unpredictableSeed());
  return stream;
}
uint64_t randomBelow(uint64_t bound) { return source().below(bound); }
std::vector<size_t> randomPermutationPrefix(size_t n, size_t k) {
  std::vector<size_t> out;
  source().permutationPrefix(n, k, out);
  return out;
}

// Pearson's statistic of observed counts against equal expectations.
double chiSquare(const std::vector<int>& counts) {
  double total = 0;
  for (int count : counts) total += count;
  const double expected = total / counts.size();
  double statistic = 0;
  for (int count : counts) statistic += (count - expected) * (count - expected) / expected;
  return statistic;
}

TEST(RandomBelow, StaysBelowTheBound) {
  const std::vector<uint64_t> bounds = {1,
                                        2,
                                        3,
                                        7,
                                        100,
                                        (uint64_t{1} << 32) + 1,
                                        (uint64_t{1} << 63) + 1,
                                        std::numeric_limits<uint64_t>::max()};
  for (uint64_t bound : bounds) {
    for (int draw = 0; draw < 2000; ++draw) ASSERT_LT(randomBelow(bound), bound) << bound;
  }
  EXPECT_EQ(randomBelow(0), 0u);
}

TEST(RandomBelow, IsUniformForASmallBound) {
  std::vector<int> counts(7, 0);
  for (int draw = 0; draw < 70000; ++draw) ++counts[randomBelow(7)];
  // Six degrees of freedom: 80 is passed by chance with odds near 4e-15.
  EXPECT_LT(chiSquare(counts), 80.0);
}

TEST(RandomBelow, HasNoModuloBiasForALargeBound) {
  // With bound = 3 * 2^62, reducing a 64-bit draw by remainder would give
  // values below 2^62 half of the time instead of a third.
  const uint64_t bound = uint64_t{3} << 62;
  int low = 0;
  constexpr int kDraws = 30000;
  for (int draw = 0; draw < kDraws; ++draw) {
    if (randomBelow(bound) < (uint64_t{1} << 62)) ++low;
  }
  // A third is 10000 with a standard deviation near 82; 600 is over seven.
  EXPECT_NEAR(low, kDraws / 3, 600);
}

TEST(RandomPermutationPrefix, GivesDistinctPositionsBelowN) {
  struct Case {
    size_t n, k, expectedSize;
  };
  const std::vector<Case> cases = {{0, 0, 0},  {0, 5, 0},    {5, 0, 0},     {1, 1, 1},
                                   {3, 10, 3}, {11, 10, 10}, {100, 10, 10}, {100, 100, 100}};
  for (const Case& c : cases) {
    const std::vector<size_t> prefix = randomPermutationPrefix(c.n, c.k);
    ASSERT_EQ(prefix.size(), c.expectedSize) << c.n << " " << c.k;
    const std::set<size_t> distinct(prefix.begin(), prefix.end());
    EXPECT_EQ(distinct.size(), prefix.size()) << c.n << " " << c.k;
    for (size_t position : prefix) EXPECT_LT(position, c.n);
  }
}

TEST(RandomPermutationPrefix, EveryOrderingIsEquallyLikely) {
  // All 24 orderings of four positions.
  std::map<std::vector<size_t>, int> seen;
  for (int draw = 0; draw < 48000; ++draw) ++seen[randomPermutationPrefix(4, 4)];
  ASSERT_EQ(seen.size(), 24u);
  std::vector<int> counts;
  for (const auto& [order, count] : seen) counts.push_back(count);
  // 23 degrees of freedom: 120 is passed by chance with odds near 4e-15.
  EXPECT_LT(chiSquare(counts), 120.0);
}

TEST(RandomPermutationPrefix, PrefixIsUniformOverOrderedPairs) {
  // The first two of five positions: 20 ordered pairs, each equally likely,
  // which a shuffle that stops early must not disturb.
  std::map<std::vector<size_t>, int> seen;
  for (int draw = 0; draw < 40000; ++draw) ++seen[randomPermutationPrefix(5, 2)];
  ASSERT_EQ(seen.size(), 20u);
  std::vector<int> counts;
  for (const auto& [pair, count] : seen) counts.push_back(count);
  // 19 degrees of freedom: 110 is passed by chance with odds near 8e-15.
  EXPECT_LT(chiSquare(counts), 110.0);
}

TEST(RandomStream, FollowsFromItsKeyAlone) {
  const auto draws = [](uint64_t key) {
    RandomStream stream(key);
    std::vector<uint64_t> values(16);
    for (uint64_t& value : values) value = stream.next();
    return values;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
  EXPECT_NE(draws(0), std::vector<uint64_t>(16, 0));  // a zero key still draws
  EXPECT_NE(unpredictableSeed(), unpredictableSeed());
}

TEST(DrawKey, EveryPartOfTheKeyCounts) {
  const uint64_t base = drawKey(1, 2, DrawKind::kRelatedPicks, 3);
  EXPECT_EQ(drawKey(1, 2, DrawKind::kRelatedPicks, 3), base);
  EXPECT_NE(drawKey(9, 2, DrawKind::kRelatedPicks, 3), base);
  EXPECT_NE(drawKey(1, 9, DrawKind::kRelatedPicks, 3), base);
  EXPECT_NE(drawKey(1, 2, DrawKind::kKeywordHeadings, 3), base);
  EXPECT_NE(drawKey(1, 2, DrawKind::kRelatedPicks, 9), base);
  // Parts are not simply added: swapping site and position changes it.
  EXPECT_NE(drawKey(1, 3, DrawKind::kRelatedPicks, 2), base);
}

TEST(DrawKey, StreamsOfNeighbouringArticlesDrawUniformOrderings) {
  // Each article draws once from a stream of its own, so what must be
  // uniform is the first draw across articles: all 24 orderings of four
  // positions, over 48,000 consecutive article positions.
  const uint64_t seed = unpredictableSeed();
  std::map<std::vector<size_t>, int> seen;
  std::vector<size_t> order;
  for (uint64_t position = 0; position < 48000; ++position) {
    RandomStream stream(drawKey(seed, 5, DrawKind::kRelatedPicks, position));
    stream.permutationPrefix(4, 4, order);
    ++seen[order];
  }
  ASSERT_EQ(seen.size(), 24u);
  std::vector<int> counts;
  for (const auto& [ordering, count] : seen) counts.push_back(count);
  // 23 degrees of freedom: 120 is passed by chance with odds near 4e-15.
  EXPECT_LT(chiSquare(counts), 120.0);
}

}  // namespace
