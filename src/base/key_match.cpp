/*
 * Compares keys code point by code point without allocating, and looks up fields in two passes
 * over the names.
 */
#include "base/key_match.h"

#include <utf8proc.h>

namespace {

// Decodes one code point; invalid bytes decode as themselves (negated) so
// that they only ever equal the same invalid byte.
utf8proc_int32_t nextCodePoint(std::string_view s, size_t& i) {
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                        static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    // Byte 0xFF becomes -256, which no valid code point equals; stepping one byte keeps the loop
    // moving.
    cp = -static_cast<unsigned char>(s[i]) - 1;
    n = 1;
  }
  i += static_cast<size_t>(n);
  return cp;
}

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    utf8proc_int32_t x = nextCodePoint(a, i);
    utf8proc_int32_t y = nextCodePoint(b, j);
    if (x == y) continue;
    if (x < 0 || y < 0) return false;
    if (utf8proc_tolower(x) == utf8proc_tolower(y)) continue;
    // Lower case alone misses some pairs: final and medial sigma differ there but share one
    // capital.
    if (utf8proc_toupper(x) == utf8proc_toupper(y)) continue;
    return false;
  }
  return i == a.size() && j == b.size();
}

int matchKey(std::span<const std::string_view> fieldNames, std::string_view key) {
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (fieldNames[i] == key) return static_cast<int>(i);
  }
  // A separate pass, so that with fields "ID" and "id" the key "id" gives 1, not 0.
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (equalFold(fieldNames[i], key)) return static_cast<int>(i);
  }
  return -1;
}
