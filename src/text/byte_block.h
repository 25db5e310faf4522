// Sixteen bytes compared at once with the compiler's portable vector
// extension (SSE2 on x86-64, NEON on ARM): the scanners of text for bytes
// to escape pass long stretches without one a block at a time.
#pragma once

#include <cstdint>
#include <cstring>

using ByteBlock = unsigned char __attribute__((vector_size(16)));

inline ByteBlock loadByteBlock(const unsigned char* bytes) {
  ByteBlock block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

// Whether any lane of a comparison's result is set.
inline bool anyByteHit(ByteBlock hits) {
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}
