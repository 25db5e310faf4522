/*
 * Decodes text one code point at a time, maps each through the given utf8proc function and encodes
 * the result again.
 */
#include "database/simple_case.h"

#include <utf8proc.h>

namespace {

std::string mapCase(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &codePoint);
    // Malformed UTF-8 gives a negative length; one byte is copied and decoding tries again at the
    // next.
    if (length <= 0) {
      out.push_back(text[i++]);
      continue;
    }
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t written = utf8proc_encode_char(map(codePoint), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
    // Advances by the bytes read, not written: "ı" takes two, its capital "I" one.
    i += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace

std::string simpleUpperCase(std::string_view text) { return mapCase(text, utf8proc_toupper); }

std::string simpleLowerCase(std::string_view text) { return mapCase(text, utf8proc_tolower); }
