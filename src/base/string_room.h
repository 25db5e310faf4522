// Strings that are filled again and again (pooled articles) keep their
// room. The standard library grows a string to at least twice its old room,
// so a reused string could hold nearly twice the text it ever needs; these
// helpers grow it only to the size the allocator would hand out for the
// text anyway. That slack costs no memory, and it lets the next, slightly
// longer text of the same kind fit without allocating again.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

// The size an allocation of `bytes` is rounded up to: a multiple of 16 up
// to 64 bytes, above that a multiple of a quarter of the largest power of
// two below it (common allocators' size steps).
inline size_t allocationStep(size_t bytes) {
  if (bytes <= 64) return (bytes + 15) & ~size_t{15};
  const size_t quarter = std::bit_floor(bytes - 1) / 4;
  return (bytes + quarter - 1) / quarter * quarter;
}

// Makes room for `size` bytes in `text`; its content is lost when it grows.
inline void reserveRoom(std::string& text, size_t size) {
  if (size <= text.capacity()) return;
  // One byte of each allocation holds the string's terminating zero.
  const size_t room = allocationStep(size + 1) - 1;
  std::string larger;
  larger.reserve(room);  // from the small-string room, so not doubled
  text.swap(larger);
}

// Replaces the content of `text` with `value`.
inline void assignInRoom(std::string& text, std::string_view value) {
  reserveRoom(text, value.size());
  text.assign(value);
}
