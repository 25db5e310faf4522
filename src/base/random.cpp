#include "base/random.h"

#include <algorithm>
#include <random>

namespace {

// xoshiro256**: small state, fast, and good enough for uniform picks.
class Generator {
 public:
  Generator() {
    std::random_device device;
    for (auto& word : state_) {
      word = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }

  uint64_t next() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state_[4];
};

Generator& threadGenerator() {
  thread_local Generator generator;
  return generator;
}

}  // namespace

uint64_t randomBelow(uint64_t bound) {
  if (bound <= 1) return 0;
  // Lemire's multiply-and-reject: no modulo bias.
  Generator& gen = threadGenerator();
  unsigned __int128 m = static_cast<unsigned __int128>(gen.next()) * bound;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < bound) {
    const uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(gen.next()) * bound;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

std::vector<size_t> randomPermutationPrefix(size_t n, size_t k) {
  std::vector<size_t> positions;
  randomPermutationPrefix(n, k, positions);
  return positions;
}

void randomPermutationPrefix(size_t n, size_t k, std::vector<size_t>& positions) {
  k = std::min(k, n);
  positions.resize(n);
  for (size_t i = 0; i < n; ++i) positions[i] = i;
  // Fisher-Yates, stopped after the first k places are fixed.
  for (size_t i = 0; i < k; ++i) {
    size_t j = i + static_cast<size_t>(randomBelow(n - i));
    std::swap(positions[i], positions[j]);
  }
  positions.resize(k);
}
