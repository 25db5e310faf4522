#include "text/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

#include "text/byte_block.h"

namespace {

// The White_Space characters by their UTF-8 length. Matching the encoded
// bytes directly needs no decoding; since a lead byte is never a
// continuation byte, a match is always a whole character.
bool isAsciiWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isTwoByteWhiteSpace(unsigned char b0, unsigned char b1) {
  return b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0);  // U+0085, U+00A0
}

bool isThreeByteWhiteSpace(unsigned char b0, unsigned char b1, unsigned char b2) {
  switch (b0) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80;
    case 0xE2:
      if (b1 == 0x80) {
        // U+2000..U+200A, U+2028, U+2029, U+202F
        return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;
      }
      return b1 == 0x81 && b2 == 0x9F;  // U+205F
    case 0xE3:                          // U+3000
      return b1 == 0x80 && b2 == 0x80;
    default:
      return false;
  }
}

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The byte length of the White_Space character that ends s, or 0.
size_t trailingWhiteSpaceLength(std::string_view s) {
  const size_t n = s.size();
  if (n >= 1 && isAsciiWhiteSpace(byteAt(s, n - 1))) return 1;
  if (n >= 2 && isTwoByteWhiteSpace(byteAt(s, n - 2), byteAt(s, n - 1))) return 2;
  if (n >= 3 && isThreeByteWhiteSpace(byteAt(s, n - 3), byteAt(s, n - 2), byteAt(s, n - 1))) {
    return 3;
  }
  return 0;
}

// The byte length of the character at the start of s; a byte that does not
// begin valid UTF-8 counts as a character of its own.
size_t characterLength(std::string_view s, utf8proc_int32_t& codepoint) {
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                       static_cast<utf8proc_ssize_t>(s.size()), &codepoint);
  if (length <= 0) {
    codepoint = -1;
    return 1;
  }
  return static_cast<size_t>(length);
}

// The simple upper-case mapping of the Unicode character data. utf8proc
// maps the sharp s (U+00DF) to U+1E9E as an extension of its own, while the
// character data gives it no one-character upper case, so it stays.
utf8proc_int32_t simpleUpperCase(utf8proc_int32_t codepoint) {
  if (codepoint == 0xDF) return codepoint;
  return utf8proc_toupper(codepoint);
}

// Appends the first character of a word in upper case, or its bytes as they
// were when it has no upper-case form or is not valid UTF-8.
size_t appendCapitalised(std::string& out, std::string_view word) {
  utf8proc_int32_t codepoint = -1;
  const size_t length = characterLength(word, codepoint);
  const utf8proc_int32_t upper = codepoint < 0 ? codepoint : simpleUpperCase(codepoint);
  if (upper == codepoint) {
    out.append(word.data(), length);
    return length;
  }
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t written = utf8proc_encode_char(upper, encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
  return length;
}

}  // namespace

size_t leadingWhiteSpaceLength(std::string_view s) {
  const size_t n = s.size();
  if (n == 0) return 0;
  // Printable ASCII and most lead bytes begin no white space: one compare
  // settles nearly every byte of ordinary text.
  const unsigned char first = byteAt(s, 0);
  if (first > ' ' && first < 0xC2) return 0;
  if (isAsciiWhiteSpace(first)) return 1;
  if (n >= 2 && isTwoByteWhiteSpace(byteAt(s, 0), byteAt(s, 1))) return 2;
  if (n >= 3 && isThreeByteWhiteSpace(byteAt(s, 0), byteAt(s, 1), byteAt(s, 2))) return 3;
  return 0;
}

std::string_view trimWhiteSpace(std::string_view s) {
  while (size_t length = leadingWhiteSpaceLength(s)) s.remove_prefix(length);
  while (size_t length = trailingWhiteSpaceLength(s)) s.remove_suffix(length);
  return s;
}

std::string Ucwords(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendUcwords(out, s);
  return out;
}

void appendUcwords(std::string& out, std::string_view s) {
  const size_t start = out.size();
  size_t i = 0;
  while (i < s.size()) {
    // Skip the run of white space before the next word.
    if (size_t length = leadingWhiteSpaceLength(s.substr(i))) {
      i += length;
      continue;
    }
    if (out.size() != start) out.push_back(' ');
    // ASCII, most words' first byte, needs no decoding.
    if (const unsigned char first = byteAt(s, i); first < 0x80) {
      out.push_back(static_cast<char>(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first));
      ++i;
    } else {
      i += appendCapitalised(out, s.substr(i));
    }
    // The rest of the word is copied exactly as it was. Printable ASCII
    // and most lead bytes begin no white space: one compare settles them.
    const size_t wordRestStart = i;
    while (i < s.size()) {
      const unsigned char c = byteAt(s, i);
      if ((c <= ' ' || c >= 0xC2) && leadingWhiteSpaceLength(s.substr(i)) != 0) break;
      ++i;
    }
    out.append(s.data() + wordRestStart, i - wordRestStart);
  }
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes escapeJSON must look at: the control characters, the quote,
// the backslash, '<', '>', '&', and 0xE2, which begins U+2028 and U+2029.
constexpr std::array<bool, 256> kJsonAttention = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) table[c] = true;
  table[0xE2] = true;
  return table;
}();

// The first byte at or after `i` that escapeJSON must look at, or `size`.
// Stretches without one are passed a block at a time; a block that holds
// one is looked at byte by byte.
size_t nextJsonAttention(const unsigned char* bytes, size_t i, size_t size) {
  for (;;) {
    while (size - i >= sizeof(ByteBlock)) {
      const ByteBlock block = loadByteBlock(bytes + i);
      if (anyByteHit((block < 0x20) | (block == '"') | (block == '\\') | (block == '<') |
                     (block == '>') | (block == '&') | (block == 0xE2))) {
        break;
      }
      i += sizeof(ByteBlock);
    }
    const size_t blockEnd = std::min(size, i + sizeof(ByteBlock));
    for (; i < blockEnd; ++i) {
      if (kJsonAttention[bytes[i]]) return i;
    }
    if (i == size) return size;
  }
}

// The \u00XX escape of one byte below 0x80.
void appendUnicodeEscape(std::string& out, unsigned char byte) {
  out.append("\\u00");
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::string escapeJSON(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  appendJSONEscaped(out, s);
  return out;
}

void appendJSONEscaped(std::string& out, std::string_view s) {
  // Replacing backslashes first and the others after is the same as one pass
  // that never looks at what it inserted. Beyond the five named escapes, the
  // text must be safe inside a script element and valid JSON: '<', '>' and
  // '&' could close the element or open markup, the other control
  // characters are not allowed raw in a JSON string, and U+2028 and U+2029
  // end a line in script. Each becomes a \u escape that decodes to itself.
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t runStart = 0;
  for (size_t i = nextJsonAttention(bytes, 0, s.size()); i < s.size();
       i = nextJsonAttention(bytes, i + 1, s.size())) {
    const unsigned char c = bytes[i];
    std::string_view replacement;
    size_t consumed = 1;
    switch (c) {
      case '\\':
        replacement = "\\\\";
        break;
      case '"':
        replacement = "\\\"";
        break;
      case '\n':
        replacement = "\\n";
        break;
      case '\r':
        replacement = "\\r";
        break;
      case '\t':
        replacement = "\\t";
        break;
      case '<':
      case '>':
      case '&':
        break;
      case 0xE2:  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9
        if (i + 2 < s.size() && byteAt(s, i + 1) == 0x80 &&
            (byteAt(s, i + 2) == 0xA8 || byteAt(s, i + 2) == 0xA9)) {
          replacement = byteAt(s, i + 2) == 0xA8 ? "\\u2028" : "\\u2029";
          consumed = 3;
          break;
        }
        continue;
      default:
        if (c >= 0x20) continue;
        break;
    }
    out.append(s.data() + runStart, i - runStart);
    if (replacement.empty()) {
      appendUnicodeEscape(out, c);
    } else {
      out.append(replacement);
    }
    i += consumed - 1;
    runStart = i + 1;
  }
  out.append(s.data() + runStart, s.size() - runStart);
}
