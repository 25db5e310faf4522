/*
 * Turns the source spelling of string, character and number literals into values. unquoteString
 * and parseNumber are the entry points, and both decode escapes through unquoteChar, which eats
 * one character at a time from the front of a view. A number is tried as an integer first, and as
 * a float when that fails and the text has a point or an exponent. Failures come back as false
 * with a message.
 */
#include "template/literals.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "template/runes.h"

namespace tmpl {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool validRune(int64_t r) { return r >= 0 && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }

// Decodes one character or escape from the front of s, inside a literal
// quoted by quote. Sets isByte when the result is a raw byte (\x, octal).
bool unquoteChar(std::string_view& s, char quote, int32_t& rune, bool& isByte) {
  // s must not be empty, as s[0] is read at once. After a false return s may already have lost the
  // backslash and its letter, so callers give up there.
  isByte = false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote) || c == '\n') return false;
  if (c >= 0x80) {
    // An invalid byte reads as the replacement character.
    s.remove_prefix(decodeRune(s, 0, &rune));
    return true;
  }
  if (c != '\\') {
    rune = c;
    s.remove_prefix(1);
    return true;
  }
  if (s.size() < 2) return false;
  char e = s[1];
  s.remove_prefix(2);
  switch (e) {
    case 'a':
      rune = '\a';
      return true;
    case 'b':
      rune = '\b';
      return true;
    case 'f':
      rune = '\f';
      return true;
    case 'n':
      rune = '\n';
      return true;
    case 'r':
      rune = '\r';
      return true;
    case 't':
      rune = '\t';
      return true;
    case 'v':
      rune = '\v';
      return true;
    case '\\':
      rune = '\\';
      return true;
    case '\'':
    case '"':
      // Only the quote that delimits the literal may be escaped: \' fails in a double-quoted
      // string and \" in a character constant.
      if (e != quote) return false;
      rune = e;
      return true;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return false;
      int64_t v = 0;
      for (size_t i = 0; i < n; ++i) {
        int d = hexDigit(s[i]);
        if (d < 0) return false;
        v = v * 16 + d;
      }
      s.remove_prefix(n);
      if (e == 'x') {
        rune = static_cast<int32_t>(v);
        isByte = true;
        return true;
      }
      if (!validRune(v)) return false;
      rune = static_cast<int32_t>(v);
      return true;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
      // The first digit is already in e, so exactly two more must follow: \101 goes 1, 8, 65. \400
      // would be 256, which no longer fits a byte, and fails.
      if (s.size() < 2) return false;
      int v = e - '0';
      for (int i = 0; i < 2; ++i) {
        if (s[i] < '0' || s[i] > '7') return false;
        v = v * 8 + (s[i] - '0');
      }
      if (v > 255) return false;
      s.remove_prefix(2);
      rune = v;
      isByte = true;
      return true;
    }
    default:
      return false;
  }
}

// Underscores may only separate digits (a base prefix counts as a digit).
bool underscoresOK(std::string_view s) {
  // saw holds the kind of the last character: '^' at the start, '0' a digit or base prefix, '_' an
  // underscore, '!' anything else. So 1_000 and 0x_1F pass, while _1, 1__0, 1_.5 and 1_ fail.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0') {
    char p = static_cast<char>(s[1] | 0x20);
    if (p == 'b' || p == 'o' || p == 'x') {
      i = 2;
      saw = '0';
      hex = p == 'x';
    }
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && hexDigit(c) >= 0)) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

std::string withoutUnderscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '_') out += c;
  return out;
}

enum class IntegerSyntax { Ok, Invalid, Overflow };

// An integer with an optional sign and base prefix (0x, 0o, 0b, or a
// leading 0 for octal).
IntegerSyntax parseInteger(std::string_view text, int64_t& out) {
  if (!underscoresOK(text)) return IntegerSyntax::Invalid;
  std::string s = withoutUnderscores(text);
  std::string_view v = s;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  if (v.size() >= 2 && v[0] == '0') {
    char p = static_cast<char>(v[1] | 0x20);
    if (p == 'x') {
      base = 16;
      v.remove_prefix(2);
    } else if (p == 'o') {
      base = 8;
      v.remove_prefix(2);
    } else if (p == 'b') {
      base = 2;
      v.remove_prefix(2);
    } else {
      // A bare leading 0 means octal: 010 is 8, and 09 is Invalid here, though 09.5 can still be
      // read by parseFloat.
      base = 8;
      v.remove_prefix(1);
    }
  }
  if (v.empty() && base != 8) return IntegerSyntax::Invalid;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : v) {
    int d = hexDigit(c);
    if (d < 0 || d >= base) return IntegerSyntax::Invalid;
    // The test is made before multiplying, because unsigned arithmetic would wrap silently. The
    // loop goes on after an overflow so that a bad digit further on still yields Invalid instead
    // of Overflow.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) overflow = true;
    magnitude = magnitude * base + d;
  }
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // A negative number may be one larger in magnitude, so -9223372036854775808 is accepted. Its
  // magnitude, 2^63, is negated as unsigned because a signed negation of that value would
  // overflow.
  if (overflow || magnitude > kMaxPositive + (negative ? 1 : 0)) return IntegerSyntax::Overflow;
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return IntegerSyntax::Ok;
}

bool parseFloat(std::string_view text, double& out) {
  if (!underscoresOK(text)) return false;
  std::string s = withoutUnderscores(text);
  std::string_view v = s;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  std::chars_format format = std::chars_format::general;
  if (v.size() >= 2 && v[0] == '0' && (v[1] | 0x20) == 'x') {
    v.remove_prefix(2);
    format = std::chars_format::hex;
    // A hexadecimal float needs its binary exponent.
    if (v.find_first_of("pP") == std::string_view::npos) return false;
  } else if (v.size() >= 2 && v[0] == '0' && ((v[1] | 0x20) == 'o' || (v[1] | 0x20) == 'b')) {
    return false;
  }
  // The sign is already taken off, and from_chars would accept a minus of its own, so a second
  // sign as in +-1 must be refused here.
  if (v.empty() || v[0] == '+' || v[0] == '-') return false;
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d, format);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return false;
  out = negative ? -d : d;
  return true;
}

}  // namespace

bool unquoteString(std::string_view literal, std::string& out, std::string& error) {
  out.clear();
  if (literal.size() < 2 || literal.front() != literal.back()) {
    error = "invalid syntax";
    return false;
  }
  char quote = literal.front();
  std::string_view body = literal.substr(1, literal.size() - 2);
  if (quote == '`') {
    for (char c : body)
      if (c != '\r') out += c;
    return true;
  }
  out.reserve(body.size());
  while (!body.empty()) {
    int32_t rune = 0;
    bool isByte = false;
    if (!unquoteChar(body, quote, rune, isByte)) {
      error = "invalid syntax in quoted string " + std::string(literal.substr(0, 40));
      return false;
    }
    if (isByte || rune < 0x80) {
      out += static_cast<char>(rune);
    } else {
      appendRune(out, rune);
    }
  }
  return true;
}

bool parseNumber(std::string_view text, NumberLiteral& out, std::string& error) {
  out = NumberLiteral{};
  if (!text.empty() && text[0] == '\'') {
    std::string_view body = text.substr(1);
    int32_t rune = 0;
    bool isByte = false;
    // Exactly the closing quote must remain after one character, which refuses both 'ab' and an
    // unclosed 'a.
    if (body.empty() || !unquoteChar(body, '\'', rune, isByte) || body != "'") {
      error = "malformed character constant: " + std::string(text);
      return false;
    }
    out.isInt = out.isFloat = true;
    out.integer = rune;
    out.floating = rune;
    return true;
  }
  if (!text.empty() && text.back() == 'i') {
    error = "complex numbers are not supported: " + std::string(text);
    return false;
  }
  IntegerSyntax integer = parseInteger(text, out.integer);
  if (integer == IntegerSyntax::Ok) {
    out.isInt = out.isFloat = true;
    out.floating = static_cast<double>(out.integer);
    return true;
  }
  // In hex, e is a digit, so 0x1e is the integer 30 and only a point or p marks a float.
  bool hex = text.find_first_of("xX") != std::string_view::npos;
  bool floatSyntax = text.find_first_of(hex ? ".pP" : ".eEpP") != std::string_view::npos;
  double d = 0;
  // Without a point or exponent the float reader is not tried; otherwise an integer too large for
  // int64_t would quietly become an approximate double.
  if (floatSyntax && parseFloat(text, d)) {
    out.isFloat = true;
    out.floating = d;
    out.writtenAsFloat = true;
    // Casting a double outside the int64_t range is undefined, so the bounds come first; the upper
    // one is exclusive because 2^63 does not fit. 1e3 becomes the integer 1000 too, while 2.5
    // truncates to 2 and stays a float.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
        static_cast<double>(static_cast<int64_t>(d)) == d) {
      out.isInt = true;
      out.integer = static_cast<int64_t>(d);
    }
    return true;
  }
  if (!floatSyntax && integer == IntegerSyntax::Overflow) {
    error = "integer overflow: " + std::string(text);
  } else {
    error = "illegal number syntax: \"" + std::string(text) + "\"";
  }
  return false;
}

}  // namespace tmpl
