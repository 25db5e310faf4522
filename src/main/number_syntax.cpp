/*
 * Reads numbers and truth values strictly: either the whole text fits the syntax or no value comes
 * back. Flag integers have their sign split off, pass through an unsigned magnitude that knows
 * bases and underscores, and are checked against the signed range last. Operator answers take a
 * plain decimal path, so "010" is 8 as a flag but 10 as an answer.
 */
#include "main/number_syntax.h"

#include <limits>

namespace {

// Sets the bit that separates ASCII capitals from small letters. Other characters may change too,
// but only letters come out as a to z, which is all the comparisons here rely on.
char lower(char c) { return static_cast<char>(c | ('x' - 'X')); }

bool isDigitOf(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f');
}

// Underscores may only stand between digits, or between a base prefix and
// a digit.
bool underscoresWellPlaced(std::string_view s) {
  char previous = '^';  // ^ start, 0 digit or prefix, _ underscore, ! other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    // The prefix counts as a digit, so "0x_1" passes while "_1" does not.
    previous = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    if (isDigitOf(s[i], hex)) {
      previous = '0';
      continue;
    }
    if (s[i] == '_') {
      if (previous != '0') return false;
      previous = '_';
      continue;
    }
    if (previous == '_') return false;
    previous = '!';
  }
  return previous != '_';
}

// The magnitude of an unsigned literal with an optional base prefix.
std::expected<uint64_t, NumberFault> parseMagnitude(std::string_view s) {
  if (s.empty()) return std::unexpected(NumberFault::Syntax);
  const std::string_view whole = s;
  unsigned base = 10;
  if (s[0] == '0') {
    // Three characters are required so that something follows the prefix; a bare "0x" drops to the
    // octal branch and fails there on the "x".
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      // A lone "0" leaves no characters to read and so yields 0.
      base = 8;
      s.remove_prefix(1);
    }
  }
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // The smallest value that overflows when multiplied by base. For base 10 it is
  // 1844674407370955162, whose tenfold exceeds the maximum by 5.
  const uint64_t cutoff = max / base + 1;
  uint64_t value = 0;
  bool underscores = false;
  // Text that is no number at all is a syntax fault even when its digits
  // already overflow, so an overflow is only reported once every character
  // has been looked at.
  bool overflow = false;
  for (char c : s) {
    unsigned digit = 0;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      digit = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      return std::unexpected(NumberFault::Syntax);
    }
    if (digit >= base) return std::unexpected(NumberFault::Syntax);
    if (overflow) continue;
    if (value >= cutoff) {
      overflow = true;
      continue;
    }
    value *= base;
    const uint64_t next = value + digit;
    // Unsigned addition wraps, so a sum below value means overflow: for 18446744073709551616,
    // adding the final 6 gives 0.
    if (next < value) {
      overflow = true;
      continue;
    }
    value = next;
  }
  // Checks the text with its prefix, which s has already lost, because an underscore may stand
  // right after it.
  if (underscores && !underscoresWellPlaced(whole)) return std::unexpected(NumberFault::Syntax);
  if (overflow) return std::unexpected(NumberFault::Range);
  return value;
}

}  // namespace

std::expected<int64_t, NumberFault> parseFlagInteger(std::string_view text) {
  if (text.empty()) return std::unexpected(NumberFault::Syntax);
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  auto magnitude = parseMagnitude(text);
  if (!magnitude) return std::unexpected(magnitude.error());
  const uint64_t limit = uint64_t{1} << 63;
  if (negative) {
    if (*magnitude > limit) return std::unexpected(NumberFault::Range);
    // Negates while still unsigned, because a magnitude of 2^63 has no positive int64_t form; it
    // becomes the minimum.
    return static_cast<int64_t>(0 - *magnitude);
  }
  if (*magnitude >= limit) return std::unexpected(NumberFault::Range);
  return static_cast<int64_t>(*magnitude);
}

std::optional<bool> parseFlagBoolean(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

std::optional<int64_t> parseDecimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  const uint64_t limit = uint64_t{1} << 63;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests magnitude * 10 + digit against 2^63 without computing it. After 922337203685477580, a
    // digit of 8 is accepted and a 9 is refused.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) return static_cast<int64_t>(0 - magnitude);
  // The loop lets 2^63 itself through for the sake of the negative case; without a minus sign it
  // is one too large.
  if (magnitude == limit) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}
