/*
 * Reads and skips JSON values straight from a byte range, moving the cursor p_ towards end_.
 * Strings are decoded into a caller's buffer, while values nobody wants are checked against the
 * grammar and passed over without being stored. Both paths lean on findStringSpecial, which jumps
 * over ordinary text to the next byte that matters. A false result means the input did not fit,
 * and the cursor may then stand in the middle of a token.
 */
#include "database/json_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cpu_features.h"
#include "base/string_room.h"

namespace {

// The first quote, backslash or control character in [p, end), or end.
const char* findStringSpecialPortable(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, never reading past end.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // SSE2 has no unsigned less-than, so the larger of the byte and 0x1F is compared with 0x1F:
    // 0x0A gives 0x1F and matches, 0xC3 stays 0xC3 and does not. A signed comparison would take
    // UTF-8 bytes from 0x80 up for control characters.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl);
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), control);
    const int mask = _mm_movemask_epi8(special);
    // Bit n of the mask stands for byte n, so the lowest set bit is the earliest match: a mask of
    // 0x28 has bits 3 and 5 set and gives p + 3.
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same search 32 bytes at a time, on processors that can: paragraphs
// are long runs without a special byte, and scanning them is most of the
// time spent reading a string.
__attribute__((target("avx2"))) const char* findStringSpecialAvx2(const char* p, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i lastControl = _mm256_set1_epi8(0x1F);
  while (end - p >= 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_max_epu8(block, lastControl), lastControl);
    const __m256i special = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(block, quote), _mm256_cmpeq_epi8(block, backslash)),
        control);
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(special));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
  // Fewer than 32 bytes are left, which the portable search finishes without reading past end.
  return findStringSpecialPortable(p, end);
}

using FindSpecial = const char* (*)(const char*, const char*);
// Chosen once during static initialisation, so a search costs an indirect call rather than a
// processor check. Strings should be read only after that.
const FindSpecial findStringSpecialBest =
    cpuHasAvx2() ? findStringSpecialAvx2 : findStringSpecialPortable;

const char* findStringSpecial(const char* p, const char* end) {
  return findStringSpecialBest(p, end);
}
#else
const char* findStringSpecial(const char* p, const char* end) {
  return findStringSpecialPortable(p, end);
}
#endif

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends one to four bytes by the size of the code point: U+00E9 becomes 0xC3 0xA9. Surrogates
// are not checked for, so callers replace them first.
void appendUtf8(std::string& out, unsigned codePoint) {
  char bytes[4];
  size_t length;
  if (codePoint < 0x80) {
    bytes[0] = static_cast<char>(codePoint);
    length = 1;
  } else if (codePoint < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 2;
  } else if (codePoint < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    bytes[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 4;
  }
  out.append(bytes, length);
}

constexpr unsigned kReplacementCharacter = 0xFFFD;

}  // namespace

// Moves the cursor only on a match, so the caller can go on to try another kind of value. What
// follows the word is left to the next read.
bool JsonReader::takeNull() {
  if (end_ - p_ >= 4 && std::memcmp(p_, "null", 4) == 0) {
    p_ += 4;
    return true;
  }
  return false;
}

bool JsonReader::readHex4(unsigned& unit) {
  if (end_ - p_ < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p_[i]);
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  // Moved only once all four digits are accepted; a failure leaves the cursor at the first digit.
  p_ += 4;
  return true;
}

// After a backslash.
bool JsonReader::readEscape(std::string& out) {
  if (p_ == end_) return false;
  const char c = *p_++;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      out.push_back(c);
      return true;
    case 'b':
      out.push_back('\b');
      return true;
    case 'f':
      out.push_back('\f');
      return true;
    case 'n':
      out.push_back('\n');
      return true;
    case 'r':
      out.push_back('\r');
      return true;
    case 't':
      out.push_back('\t');
      return true;
    case 'u':
      break;
    default:
      return false;
  }
  unsigned unit = 0;
  if (!readHex4(unit)) return false;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A high surrogate counts only with the low one escaped right after it.
    const char* mark = p_;
    unsigned low = 0;
    if (end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
      p_ += 2;
      if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
    }
    p_ = mark;  // whatever follows is read on its own
    appendUtf8(out, kReplacementCharacter);
    return true;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) unit = kReplacementCharacter;
  appendUtf8(out, unit);
  return true;
}

// Replaces out with the decoded string. Text without escapes is copied in one go; otherwise a
// first pass measures the string and a second decodes it, so the buffer is sized once. On failure
// out may hold a partly decoded text.
bool JsonReader::readString(std::string& out) {
  if (!consume('"')) return false;
  const char* start = p_;
  p_ = findStringSpecial(p_, end_);
  if (p_ != end_ && *p_ == '"') {
    // No escape: one copy of the whole run.
    assignInRoom(out, std::string_view(start, static_cast<size_t>(p_ - start)));
    ++p_;
    return true;
  }
  // Escapes only ever shrink the text, so its written length is room enough.
  const char* close = p_;
  // Steps over the backslash and the character after it together, so an escaped quote is not taken
  // for the closing one. The min keeps the step inside the input when a backslash is its last
  // byte.
  while (close != end_ && *close == '\\') {
    close = findStringSpecial(close + std::min<ptrdiff_t>(2, end_ - close), end_);
  }
  out.clear();
  reserveRoom(out, static_cast<size_t>(close - start));
  p_ = start;
  for (;;) {
    const char* run = p_;
    p_ = findStringSpecial(p_, end_);
    out.append(run, static_cast<size_t>(p_ - run));
    if (p_ == end_) return false;
    const char c = *p_++;
    if (c == '"') return true;
    if (c != '\\' || !readEscape(out)) return false;  // a raw control character
  }
}

// A key without escapes is a view into the document itself; one with escapes is decoded into
// scratch and viewed there. The view therefore holds only while the document lives and scratch is
// unchanged.
bool JsonReader::readKey(std::string_view& key, std::string& scratch) {
  const char* start = p_;
  if (!consume('"')) return false;
  const char* run = p_;
  p_ = findStringSpecial(p_, end_);
  if (p_ != end_ && *p_ == '"') {
    key = std::string_view(run, static_cast<size_t>(p_ - run));
    ++p_;
    return true;
  }
  // Back to the opening quote, which readString expects to consume itself.
  p_ = start;
  if (!readString(scratch)) return false;
  key = scratch;
  return true;
}

// Accepts the same strings as readString but stores nothing. Unpaired surrogates pass here too,
// since readString turns them into U+FFFD rather than refusing them.
bool JsonReader::skipString() {
  if (!consume('"')) return false;
  for (;;) {
    p_ = findStringSpecial(p_, end_);
    if (p_ == end_) return false;
    const char c = *p_++;
    if (c == '"') return true;
    if (c != '\\' || p_ == end_) return false;
    // strchr also finds the terminator of its list, so a NUL byte after the backslash has to be
    // ruled out separately.
    const char e = *p_++;
    if (e == 'u') {
      unsigned unit = 0;
      if (!readHex4(unit)) return false;
    } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
      return false;
    }
  }
}

bool JsonReader::skipLiteral(std::string_view word) {
  if (static_cast<size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    return false;
  }
  p_ += word.size();
  return true;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonReader::skipNumber() {
  consume('-');
  // A leading zero stands alone: for "012" only the "0" is taken, and the "12" is left for whoever
  // reads next, which inside a container fails for want of a comma or bracket.
  if (consume('0')) {
  } else if (p_ != end_ && *p_ >= '1' && *p_ <= '9') {
    while (p_ != end_ && isDigit(*p_)) ++p_;
  } else {
    return false;
  }
  if (consume('.')) {
    // A point needs a digit after it, so "1." is refused; the exponent below has the same rule.
    if (p_ == end_ || !isDigit(*p_)) return false;
    while (p_ != end_ && isDigit(*p_)) ++p_;
  }
  if (consume('e') || consume('E')) {
    // At most one sign is taken, so "1e+-5" fails at the digit check.
    if (!consume('+')) consume('-');
    if (p_ == end_ || !isDigit(*p_)) return false;
    while (p_ != end_ && isDigit(*p_)) ++p_;
  }
  return true;
}

bool JsonReader::skipScalar() {
  switch (peek()) {
    case '"':
      return skipString();
    case 't':
      return skipLiteral("true");
    case 'f':
      return skipLiteral("false");
    case 'n':
      return skipLiteral("null");
    default:
      return skipNumber();
  }
}

// Passes over one whole value, nested ones included, checking the grammar on the way. In
// {"a":[1,2]} open grows to "{[", the comma asks for another value, and the two closing brackets
// empty it again, which ends the skip.
bool JsonReader::skipValue() {
  // The containers entered, innermost last; a string rather than recursion,
  // so that no nesting depth can exhaust the stack.
  std::string open;
  for (;;) {
    // A value is due.
    skipSpace();
    if (consume('{')) {
      skipSpace();
      // An empty container is never pushed; it counts as a complete value at once. Otherwise the
      // first key and its colon are read here, so that the next turn starts at the value.
      if (!consume('}')) {
        open.push_back('{');
        if (!skipString()) return false;
        skipSpace();
        if (!consume(':')) return false;
        continue;
      }
    } else if (consume('[')) {
      skipSpace();
      if (!consume(']')) {
        open.push_back('[');
        continue;
      }
    } else if (!skipScalar()) {
      return false;
    }
    // A value is complete: close what ends here, up to the next value due.
    for (;;) {
      // The cursor stays right behind the value; white space or text after it is the caller's to
      // handle.
      if (open.empty()) return true;
      skipSpace();
      if (open.back() == '[') {
        // Back to the outer loop, where a value must follow, so "[1,]" is refused.
        if (consume(',')) break;
        if (!consume(']')) return false;
      } else {
        if (consume(',')) {
          skipSpace();
          if (!skipString()) return false;
          skipSpace();
          if (!consume(':')) return false;
          break;
        }
        if (!consume('}')) return false;
      }
      // The container just closed is itself a complete value of the one around it, so the loop
      // goes round again to look for a comma or a closing bracket there.
      open.pop_back();
    }
  }
}
