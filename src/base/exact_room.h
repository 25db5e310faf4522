// Strings that are filled again and again (pooled articles) keep their
// room. The standard library grows a string to at least twice its old room,
// so a reused string could hold nearly twice the text it ever needs; these
// helpers grow it to exactly the room asked for instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Makes room for `size` bytes in `text`; its content is lost when it grows.
inline void reserveExactly(std::string& text, size_t size) {
  if (size <= text.capacity()) return;
  std::string larger;
  larger.reserve(size);  // from the small-string room, so not doubled
  text.swap(larger);
}

// Replaces the content of `text` with `value`.
inline void assignExactly(std::string& text, std::string_view value) {
  reserveExactly(text, value.size());
  text.assign(value);
}
