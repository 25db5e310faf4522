// The process-wide pseudo-random source. Each thread draws from a generator
// of its own, seeded from the operating system's random source, so threads
// never contend for it and no run repeats another's picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A uniform integer in [0, bound). bound must be at least 1.
uint64_t randomBelow(uint64_t bound);

// The first k positions of a uniformly random permutation of 0..n-1
// (k is clamped to n), drawn without replacement.
std::vector<size_t> randomPermutationPrefix(size_t n, size_t k);
// The same into `out`, reusing its room.
void randomPermutationPrefix(size_t n, size_t k, std::vector<size_t>& out);
