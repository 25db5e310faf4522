// Pseudo-random draws. A RandomStream's whole sequence follows from its
// key, so draws can be made reproducible by deriving keys from a fixed
// seed; without one, the seed itself comes from the operating system's
// random source, so that no run repeats another's picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// xoshiro256** over a state expanded from a 64-bit key.
class RandomStream {
 public:
  explicit RandomStream(uint64_t key);

  uint64_t next();

  // A uniform integer in [0, bound); 0 when bound is 0 or 1.
  uint64_t below(uint64_t bound);

  // The first k positions of a uniformly random permutation of 0..n-1
  // (k is clamped to n), drawn without replacement, into `out`, reusing
  // its room.
  void permutationPrefix(size_t n, size_t k, std::vector<size_t>& out);

 private:
  uint64_t state_[4];
};

// What a draw is for: each kind draws from a stream of its own.
enum class DrawKind : uint64_t {
  kRelatedPicks = 1,
  kKeywordHeadings = 2,
};

// The key of one article's draws of one kind, from the run's seed, the
// site's place in CREATE.csv (from 0) and the article's place in its chunk
// (from 0) alone: the same project gives the same draws however its sites
// and pages are spread over threads, processes or machines.
uint64_t drawKey(uint64_t seed, uint64_t site, DrawKind kind, uint64_t position);

// A seed from the operating system's random source, for runs without a
// seed of their own.
uint64_t unpredictableSeed();
