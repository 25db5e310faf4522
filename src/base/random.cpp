#include "base/random.h"

#include <algorithm>
#include <random>

namespace {

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// splitmix64: spreads any 64-bit value over all 64 bits, and fills a
// generator's state from one value.
uint64_t mix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Lemire's multiply-and-reject: no modulo bias.
template <class Next>
uint64_t uniformBelow(uint64_t bound, Next next) {
  if (bound <= 1) return 0;
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * bound;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < bound) {
    const uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next()) * bound;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

template <class Below>
void fisherYatesPrefix(size_t n, size_t k, std::vector<size_t>& positions, Below below) {
  k = std::min(k, n);
  positions.resize(n);
  for (size_t i = 0; i < n; ++i) positions[i] = i;
  // Stopped after the first k places are fixed.
  for (size_t i = 0; i < k; ++i) {
    const size_t j = i + static_cast<size_t>(below(n - i));
    std::swap(positions[i], positions[j]);
  }
  positions.resize(k);
}

}  // namespace

RandomStream::RandomStream(uint64_t key) {
  for (uint64_t& word : state_) word = mix(key);
  if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

uint64_t RandomStream::next() {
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

uint64_t RandomStream::below(uint64_t bound) {
  return uniformBelow(bound, [this] { return next(); });
}

void RandomStream::permutationPrefix(size_t n, size_t k, std::vector<size_t>& out) {
  fisherYatesPrefix(n, k, out, [this](uint64_t bound) { return below(bound); });
}

uint64_t drawKey(uint64_t seed, uint64_t site, DrawKind kind, uint64_t position) {
  // Each part is mixed in turn, so that no two different tuples share a
  // key by a simple coincidence of sums.
  uint64_t x = seed;
  uint64_t key = mix(x);
  x = key ^ site;
  key = mix(x);
  x = key ^ static_cast<uint64_t>(kind);
  key = mix(x);
  x = key ^ position;
  return mix(x);
}

uint64_t unpredictableSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}
