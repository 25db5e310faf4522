// Asking the processor for memory before it is needed, so that the wait for
// it overlaps other work instead of stalling the code that reads or writes.
#pragma once

#include <cstddef>

namespace prefetch {

constexpr size_t kCacheLine = 64;

// For reading.
inline void bytes(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t offset = 0; offset < size; offset += kCacheLine) {
    __builtin_prefetch(p + offset);
    // A loop that only prefetches counts for the optimiser as one without
    // effect, and it deletes it; this empty statement must stay.
    asm volatile("" : : "r"(p + offset));
  }
}

// For bytes about to be written over: each line is fetched ready to be
// changed, so the write does not have to ask the other cores again.
#if defined(__x86_64__) && defined(__GNUC__)
// Processors without the instruction take it for a no-op.
__attribute__((target("prfchw")))
#endif
inline void
bytesToWrite(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t offset = 0; offset < size; offset += kCacheLine) {
    __builtin_prefetch(p + offset, 1);
    asm volatile("" : : "r"(p + offset));
  }
}

}  // namespace prefetch
