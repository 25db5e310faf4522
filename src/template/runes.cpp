/*
 * Wraps utf8proc for text that may hold invalid bytes. ASCII is answered without calling the
 * library, and a failed decode becomes a replacement character one byte long, so runeCount counts
 * each such byte as one character. The decoders read s[pos] at once, so pos must be below
 * s.size().
 */
#include "template/runes.h"

#include "base/printable.h"

#include <utf8proc.h>

namespace tmpl {

size_t decodeRune(std::string_view s, size_t pos, int32_t* rune) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    *rune = c;
    return 1;
  }
  utf8proc_int32_t r = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                                        static_cast<utf8proc_ssize_t>(s.size() - pos), &r);
  if (n <= 0) {
    *rune = kReplacementRune;
    return 1;
  }
  *rune = r;
  return static_cast<size_t>(n);
}

bool validRuneAt(std::string_view s, size_t pos) {
  if (static_cast<unsigned char>(s[pos]) < 0x80) return true;
  utf8proc_int32_t r = 0;
  return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                          static_cast<utf8proc_ssize_t>(s.size() - pos), &r) > 0;
}

void appendRune(std::string& out, int32_t rune) {
  // Surrogates and values outside Unicode are replaced before encoding, so what is left fits the
  // four-byte buffer.
  if (rune < 0 || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) rune = kReplacementRune;
  utf8proc_uint8_t bytes[4];
  utf8proc_ssize_t n = utf8proc_encode_char(rune, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

bool isPrintRune(int32_t rune) { return isPrintableRune(rune); }

size_t runeCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    int32_t r;
    i += decodeRune(s, i, &r);
    ++n;
  }
  return n;
}

}  // namespace tmpl
