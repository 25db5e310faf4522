/*
 * Renders arbitrary bytes as a double-quoted string with escapes, for use in messages and help
 * text. quoteString consumes its input from the front, one valid UTF-8 sequence or one invalid
 * byte at a time, so it advances on any input. Apart from quotes and backslashes, isPrintableRune
 * decides what is copied and what is escaped.
 */
#include "main/quote.h"

#include "base/printable.h"

#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Decodes one UTF-8 sequence at the start of s. Returns its length, or 0
// when the bytes there are not a valid, shortest-form encoding of a scalar
// value (surrogates and values beyond U+10FFFF are invalid).
size_t decodeRune(std::string_view s, char32_t& rune) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](size_t i, unsigned char low, unsigned char high) {
    // The bounds test comes first, so a sequence cut off by the end of the text is rejected
    // without reading past it.
    return i < s.size() && byte(i) >= low && byte(i) <= high;
  };
  // Needs a non-empty s, which the loop in quoteString ensures.
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    rune = lead;
    return 1;
  }
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (!continuation(1, 0x80, 0xBF)) return 0;
    // For C3 A9 this is 3 << 6 | 0x29, which is U+00E9.
    rune = (char32_t{lead} & 0x1F) << 6 | (byte(1) & 0x3F);
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0, a second byte below A0 would be overlong; after ED, one above 9F would encode a
    // surrogate.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    if (!continuation(1, low, high) || !continuation(2, 0x80, 0xBF)) return 0;
    rune = (char32_t{lead} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // After F0, a second byte below 90 would be overlong; after F4, one above 8F would exceed
    // U+10FFFF.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (!continuation(1, low, high) || !continuation(2, 0x80, 0xBF) ||
        !continuation(3, 0x80, 0xBF)) {
      return 0;
    }
    rune = (char32_t{lead} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
           (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    return 4;
  }
  return 0;
}

void appendHex(std::string& out, uint32_t value, int digits) {
  // Emits the highest digit first and keeps leading zeros: 10 in two digits gives "0a".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(value >> shift) & 0xF]);
  }
}

void appendEscapedRune(std::string& out, char32_t rune, std::string_view encoded) {
  // Comes before the printable test, which would copy a quote unescaped and make the string seem
  // to end early.
  if (rune == U'"' || rune == U'\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(rune));
    return;
  }
  if (isPrintableRune(static_cast<int32_t>(rune))) {
    out.append(encoded);
    return;
  }
  switch (rune) {
    case U'\a':
      out.append("\\a");
      return;
    case U'\b':
      out.append("\\b");
      return;
    case U'\f':
      out.append("\\f");
      return;
    case U'\n':
      out.append("\\n");
      return;
    case U'\r':
      out.append("\\r");
      return;
    case U'\t':
      out.append("\\t");
      return;
    case U'\v':
      out.append("\\v");
      return;
    default:
      break;
  }
  if (rune < U' ' || rune == 0x7F) {
    out.append("\\x");
    appendHex(out, rune, 2);
  } else if (rune < 0x10000) {
    out.append("\\u");
    appendHex(out, rune, 4);
  } else {
    out.append("\\U");
    appendHex(out, rune, 8);
  }
}

}  // namespace

std::string quoteString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    char32_t rune = 0;
    const size_t length = decodeRune(text, rune);
    if (length == 0) {
      // Shows the raw byte, so FF appears as \xff, and skips just that one because the next may
      // start a valid sequence.
      out.append("\\x");
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    appendEscapedRune(out, rune, text.substr(0, length));
    text.remove_prefix(length);
  }
  out.push_back('"');
  return out;
}
