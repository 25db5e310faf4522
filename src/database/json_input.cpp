#include "database/json_input.h"

#include <algorithm>
#include <cstring>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "\uXXXX" at text[at], or -1 when there is none.
int escapedUnit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// For a "\u" escape at text[at]: 12 when it starts a surrogate pair, 6 when it
// is a lone surrogate (returned negated), 0 when it is no surrogate at all.
int surrogateEscape(std::string_view text, size_t at) {
  const int unit = escapedUnit(text, at);
  if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, at + 6))) return 12;
  if (isHighSurrogate(unit) || isLowSurrogate(unit)) return -6;
  return 0;
}

}  // namespace

bool hasLoneSurrogateEscape(std::string_view json) {
  // Every backslash starts an escape that takes the next character, inside
  // strings and (invalidly) outside, so skipping from one to the next keeps
  // escaped backslashes apart from escaping ones.
  size_t at = 0;
  while (at < json.size()) {
    const void* found = std::memchr(json.data() + at, '\\', json.size() - at);
    if (!found) break;
    at = static_cast<size_t>(static_cast<const char*>(found) - json.data());
    const int kind = surrogateEscape(json, at);
    if (kind < 0) return true;
    at += kind > 0 ? static_cast<size_t>(kind) : 2;
  }
  return false;
}

std::string rewriteForReader(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool inString = false;
  size_t digitRun = 0;
  size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (inString) {
      if (c == '"') {
        inString = false;
      } else if (c == '\\') {
        const int kind = surrogateEscape(json, i);
        if (kind < 0) {
          out.append("\\uFFFD");
          i += 6;
          continue;
        }
        const size_t length = kind > 0 ? 12 : std::min<size_t>(2, json.size() - i);
        out.append(json.substr(i, length));
        i += length;
        continue;
      }
      out.push_back(c);
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      // Two digits keep every rule of the number grammar (a leading zero
      // followed by a digit stays invalid) while bounding its magnitude.
      if (++digitRun <= 2) out.push_back(c);
      ++i;
      continue;
    }
    digitRun = 0;
    if (c == '"') inString = true;
    out.push_back(c);
    ++i;
  }
  return out;
}
