#include "template/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "template/record_model.h"
#include "template/runes.h"

namespace tmpl {
namespace {

// What a list or a record may ask of its width. It hands the width to each
// of its elements, and all of them together may pad with no more than a
// single value could; one that asks for more is printed without the width,
// after the marker of a bad width. Its padding is measured before anything
// is padded: a pass with a budget makes no padding and only counts it. A
// single value always fits. Precision needs no such bound: the elements of
// lists and records are text or truth values, which a precision never
// lengthens.
struct Budget {
  int64_t padding = kMaxFormatWidth;
  bool refused = false;
};

struct Spec {
  bool plus = false;
  bool minus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  bool plusV = false;  // %+v: records print their field names
  bool hasWidth = false;
  bool hasPrec = false;
  int width = 0;
  int prec = 0;
  Budget* budget = nullptr;  // present: padding is only measured against it
};

// Long runs of padding and zeros, and the texts around them, are written
// with memset and memcpy, into room that grows to twice its size or more.
// The standard library would do the same in an ordinary build; in the
// instrumented fuzzing build (clang 14 with UndefinedBehaviorSanitizer,
// C++23) its strings fill and copy byte by byte at a hundred times the
// cost, and a printf of a few megabytes took seconds.
void makeRoom(std::string& out, size_t n) {
  size_t size = out.size();
  if (n <= out.capacity() - size) return;
  std::string bigger;
  bigger.reserve(std::max(2 * out.capacity(), size + n + (size + n) / 2));
  bigger.resize_and_overwrite(size, [&](char* p, size_t m) {
    if (m > 0) std::memcpy(p, out.data(), m);
    return m;
  });
  out.swap(bigger);
}

// n more bytes at the end of out, written by write(first new byte).
template <typename Write>
void appendBytes(std::string& out, size_t n, Write write) {
  if (n == 0) return;
  makeRoom(out, n);
  size_t size = out.size();
  out.resize_and_overwrite(size + n, [&](char* p, size_t m) {
    write(p + size);
    return m;
  });
}

void appendFill(std::string& out, size_t n, char c) {
  appendBytes(out, n, [&](char* p) { std::memset(p, c, n); });
}

void appendText(std::string& out, std::string_view s) {
  appendBytes(out, s.size(), [&](char* p) { std::memcpy(p, s.data(), s.size()); });
}

// Counts n bytes of padding against the budget of a measuring pass.
void measurePadding(const Spec& spec, int64_t n) {
  if (n > spec.budget->padding) {
    spec.budget->refused = true;
  } else {
    spec.budget->padding -= n;
  }
}

void appendPadding(std::string& out, const Spec& spec, int n, char pad) {
  if (n <= 0) return;
  if (spec.budget != nullptr) {
    measurePadding(spec, n);
  } else {
    appendFill(out, static_cast<size_t>(n), pad);
  }
}

// Pads s to the width, counted in characters.
void appendPadded(std::string& out, const Spec& spec, std::string_view s) {
  if (!spec.hasWidth || spec.width == 0) {
    appendText(out, s);
    return;
  }
  int n = spec.width - static_cast<int>(runeCount(s));
  if (spec.minus) {
    appendText(out, s);
    appendPadding(out, spec, n, ' ');
  } else {
    appendPadding(out, spec, n, spec.zero ? '0' : ' ');
    appendText(out, s);
  }
}

void appendInteger(std::string& out, const Spec& spec, int64_t value, char verb) {
  unsigned base = 10;
  bool upper = false;
  switch (verb) {
    case 'b':
      base = 2;
      break;
    case 'o':
    case 'O':
      base = 8;
      break;
    case 'x':
      base = 16;
      break;
    case 'X':
      base = 16;
      upper = true;
      break;
    default:
      break;
  }
  bool negative = value < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int prec = 0;
  bool precFromWidth = false;  // zero padding: the width as zeros
  if (spec.hasPrec) {
    prec = spec.prec;
    if (prec == 0 && u == 0) {
      appendPadding(out, spec, spec.hasWidth ? spec.width : 0, ' ');
      return;
    }
  } else if (spec.zero && spec.hasWidth && !spec.minus) {
    prec = spec.width;
    precFromWidth = true;
    if (negative || spec.plus || spec.space) --prec;
  }
  char digits[72];
  int i = sizeof digits;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[--i] = alphabet[u % base];
    u /= base;
  } while (u != 0);
  int count = static_cast<int>(sizeof digits) - i;
  int zeros = prec > count ? prec - count : 0;
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (spec.plus) {
    prefix = "+";
  } else if (spec.space) {
    prefix = " ";
  }
  if (spec.sharp) {
    if (base == 2) prefix += "0b";
    if (base == 8 && zeros == 0 && digits[i] != '0') prefix += "0";
    if (base == 16) prefix += upper ? "0X" : "0x";
  }
  if (verb == 'O') prefix += "0o";
  // Padded with spaces to the width: prefix, zeros, digits.
  int length = static_cast<int>(prefix.size()) + zeros + count;
  int padding = spec.hasWidth ? spec.width - length : 0;
  if (!spec.minus) appendPadding(out, spec, padding, ' ');
  out += prefix;
  if (precFromWidth) {
    appendPadding(out, spec, zeros, '0');  // a measuring pass counts them
  } else {
    appendFill(out, static_cast<size_t>(zeros), '0');
  }
  out.append(digits + i, static_cast<size_t>(count));
  if (spec.minus) appendPadding(out, spec, padding, ' ');
}

// The shortest digits that read back as f, and where the point goes.
void shortestDigits(double f, std::string& digits, int& pointPos) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  (void)ec;
  std::string_view s(buf, static_cast<size_t>(end - buf));
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  pointPos = exponent + 1;
}

void appendExponent(std::string& out, int exponent) {
  out += exponent < 0 ? '-' : '+';
  int a = exponent < 0 ? -exponent : exponent;
  if (a < 10) out += '0';
  out += std::to_string(a);
}

// %g with the shortest precision: fixed notation unless the decimal
// exponent is below -4 or at least 6, then d.ddde+XX.
void appendShortestUnsigned(std::string& out, double f, char expChar) {
  if (f == 0) {
    out += '0';
    return;
  }
  std::string digits;
  int dp = 0;
  shortestDigits(f, digits, dp);
  int nd = static_cast<int>(digits.size());
  int exp = dp - 1;
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (nd > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += expChar;
    appendExponent(out, exp);
    return;
  }
  if (dp <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-dp), '0');
    out += digits;
  } else if (dp >= nd) {
    out += digits;
    out.append(static_cast<size_t>(dp - nd), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(dp));
    out += '.';
    out.append(digits, static_cast<size_t>(dp));
  }
}

// %b of a float: the integer significand and a power of two, "4503599627370496p-52".
void appendBinaryFloat(std::string& out, double f) {
  uint64_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  uint64_t mant = bits & ((uint64_t{1} << 52) - 1);
  int exp = static_cast<int>((bits >> 52) & 0x7FF);
  if (bits >> 63) out += '-';
  if (exp == 0) {
    exp = 1;
  } else {
    mant |= uint64_t{1} << 52;
  }
  exp -= 1075;
  out += std::to_string(mant);
  out += 'p';
  if (exp >= 0) out += '+';
  out += std::to_string(exp);
}

// A double has no digits beyond these: its exact decimal expansion has at
// most 767 significant digits and 1074 after the point, its hexadecimal one
// 13 after the point. A larger precision only adds zeros, which are added
// here rather than by the C library, which is slow at making them; %g drops
// them anyway.
constexpr int kMostSignificantDigits = 800;
constexpr int kMostFractionDigits = 1100;
constexpr int kMostHexDigits = 16;

// The C library's formatting of one value, at whatever length it comes.
template <typename... Args>
std::string cFormat(const char* format, Args... args) {
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string s(static_cast<size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, format, args...);
  return s;
}

// A float without its sign: its text, with a run of zeros to go in at a
// place, the end of the digits.
struct FloatText {
  std::string text;
  size_t zerosAt = 0;
  size_t zeros = 0;

  size_t size() const { return text.size() + zeros; }
  void appendTo(std::string& out) const {
    std::string_view t = text;
    appendText(out, t.substr(0, zerosAt));
    appendFill(out, zeros, '0');
    appendText(out, t.substr(zerosAt));
  }
};

// n zeros at the end of the digits: before the exponent when there is one.
FloatText withZeros(std::string s, int n, const char* exponentChars) {
  FloatText f;
  f.zerosAt = std::min(s.find_first_of(exponentChars), s.size());
  f.zeros = n > 0 ? static_cast<size_t>(n) : 0;
  f.text = std::move(s);
  return f;
}

FloatText formatUnsignedFloat(double a, char verb, const Spec& spec) {
  std::string s;
  int prec = spec.hasPrec ? spec.prec : -1;
  switch (verb) {
    case 'v':
    case 'g':
    case 'G':
      if (prec < 0) {
        appendShortestUnsigned(s, a, verb == 'G' ? 'E' : 'e');
      } else {
        s = cFormat(verb == 'G' ? "%.*G" : "%.*g", std::min(prec, kMostSignificantDigits), a);
      }
      return withZeros(std::move(s), 0, "");
    case 'e':
    case 'E':
    case 'f':
    case 'F': {
      if (prec < 0) prec = 6;
      bool fixed = verb == 'f' || verb == 'F';
      int exact = fixed ? kMostFractionDigits : kMostSignificantDigits;
      const char format[] = {'%', '.', '*', verb, 0};
      s = cFormat(format, std::min(prec, exact), a);
      return withZeros(std::move(s), prec - exact, fixed ? "" : "eE");
    }
    case 'x':
    case 'X': {
      if (prec < 0) {
        s = cFormat(verb == 'X' ? "%A" : "%a", a);
      } else {
        s = cFormat(verb == 'X' ? "%.*A" : "%.*a", std::min(prec, kMostHexDigits), a);
      }
      // Two exponent digits at least, like the other notations.
      size_t p = s.find_first_of("pP");
      if (p != std::string::npos && s.size() == p + 3) {
        char last = s.back();
        s.back() = '0';
        s += last;
      }
      return withZeros(std::move(s), prec - kMostHexDigits, "pP");
    }
    case 'b':
      appendBinaryFloat(s, a);
      return withZeros(std::move(s), 0, "");
    default:
      return {};
  }
}

void appendFloat(std::string& out, const Spec& spec, double f, char verb) {
  bool negative = std::signbit(f);
  bool special = std::isnan(f) || std::isinf(f);
  FloatText num;
  if (std::isnan(f)) {
    num = withZeros("NaN", 0, "");
    negative = false;
  } else if (std::isinf(f)) {
    num = withZeros("Inf", 0, "");
  } else {
    num = formatUnsignedFloat(std::fabs(f), verb, spec);
  }
  char sign = negative ? '-' : spec.plus ? '+' : (spec.space ? ' ' : 0);
  if (std::isinf(f) && sign == 0) sign = '+';
  if (std::isnan(f)) sign = spec.plus ? '+' : (spec.space ? ' ' : 0);
  bool zero = spec.zero && !special;
  int length = static_cast<int>(num.size()) + (sign != 0 ? 1 : 0);
  int padding = spec.hasWidth ? spec.width - length : 0;
  // Zeros go between the sign and the digits, spaces before the sign.
  if (!spec.minus && !zero) appendPadding(out, spec, padding, ' ');
  if (sign != 0) out += sign;
  if (!spec.minus && zero) appendPadding(out, spec, padding, '0');
  num.appendTo(out);
  if (spec.minus) appendPadding(out, spec, padding, ' ');
}

// A rune that is not shown as it is: a one-letter escape for the usual
// control characters, else its code after \x, \u or \U.
void appendRuneEscape(std::string& out, int32_t r) {
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
  }
  char buf[16];
  if (r < 0x80) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(r));
  } else if (r < 0x10000) {
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(r));
  } else {
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(r));
  }
  out += buf;
}

void appendQuotedRune(std::string& out, int32_t r) {
  out += '\'';
  if (r < 0 || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kReplacementRune;
  if (r == '\\' || r == '\'') {
    out += '\\';
    out += static_cast<char>(r);
  } else if (isPrintRune(r)) {
    appendRune(out, r);
  } else {
    appendRuneEscape(out, r);
  }
  out += '\'';
}

// A double-quoted literal with escapes, as %q prints text.
void appendQuoted(std::string& out, std::string_view s, bool asciiOnly) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    int32_t r;
    bool valid = validRuneAt(s, i);
    size_t n = decodeRune(s, i, &r);
    if (!valid) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      i += n;
      continue;
    }
    i += n;
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
      continue;
    }
    if (asciiOnly ? (r < 0x7F && isPrintRune(r)) : isPrintRune(r)) {
      appendRune(out, r);
      continue;
    }
    appendRuneEscape(out, r);
  }
  out += '"';
}

void appendString(std::string& out, const Spec& spec, std::string_view s, char verb) {
  if (spec.hasPrec && verb != 'x' && verb != 'X') {
    // Precision cuts the text to that many characters.
    size_t i = 0;
    for (int n = 0; n < spec.prec && i < s.size(); ++n) {
      int32_t r;
      i += decodeRune(s, i, &r);
    }
    s = s.substr(0, i);
  }
  switch (verb) {
    case 'q': {
      std::string q;
      bool raw = spec.sharp && s.find('`') == std::string_view::npos;
      for (size_t i = 0; raw && i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F || !validRuneAt(s, i)) raw = false;
      }
      if (raw) {
        q.append(1, '`').append(s).append(1, '`');
      } else {
        appendQuoted(q, s, spec.plus);
      }
      appendPadded(out, spec, q);
      return;
    }
    case 'x':
    case 'X': {
      const char* alphabet = verb == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      size_t n = s.size();
      if (spec.hasPrec && static_cast<size_t>(spec.prec) < n) n = static_cast<size_t>(spec.prec);
      std::string h;
      for (size_t i = 0; i < n; ++i) {
        if (spec.space && i > 0) h += ' ';
        if (spec.sharp && (spec.space || i == 0)) h += verb == 'X' ? "0X" : "0x";
        unsigned char c = static_cast<unsigned char>(s[i]);
        h += alphabet[c >> 4];
        h += alphabet[c & 15];
      }
      appendPadded(out, spec, h);
      return;
    }
    default:
      appendPadded(out, spec, s);
  }
}

void appendArg(std::string& out, const Spec& spec, const Value& v, char verb, int depth);

void appendBadVerb(std::string& out, const Value& v, int32_t verb) {
  out += "%!";
  appendRune(out, verb);
  out += '(';
  if (v.kind == Kind::Nil || v.kind == Kind::Missing || v.kind == Kind::Unset) {
    out += "<nil>";
  } else {
    out += typeName(v);
    out += '=';
    appendArg(out, Spec{}, v, 'v', 0);
  }
  out += ')';
}

void appendRecord(std::string& out, const Spec& spec, const Value& v, char verb, int depth) {
  out += '{';
  bool first = true;
  forEachField(v, [&](std::string_view name, const Value& field) {
    if (!first) out += ' ';
    first = false;
    if (spec.plusV) {
      out += name;
      out += ':';
    }
    appendArg(out, spec, field, verb, depth + 1);
  });
  out += '}';
}

void appendArg(std::string& out, const Spec& spec, const Value& v, char verb, int depth) {
  switch (v.kind) {
    case Kind::Unset:
    case Kind::Missing:
    case Kind::Nil:
      if (verb == 'v') {
        appendPadded(out, spec, "<nil>");
      } else {
        appendBadVerb(out, v, verb);
      }
      return;
    case Kind::Bool:
      if (verb == 'v' || verb == 't') {
        appendPadded(out, spec, v.boolean ? "true" : "false");
      } else {
        appendBadVerb(out, v, verb);
      }
      return;
    case Kind::Int:
      switch (verb) {
        case 'v':
        case 'd':
        case 'b':
        case 'o':
        case 'O':
        case 'x':
        case 'X':
          appendInteger(out, spec, v.integer, verb);
          return;
        case 'c': {
          std::string s;
          appendRune(s, v.integer < 0 || v.integer > 0x10FFFF ? kReplacementRune
                                                              : static_cast<int32_t>(v.integer));
          appendPadded(out, spec, s);
          return;
        }
        case 'q': {
          std::string s;
          appendQuotedRune(s, v.integer < 0 || v.integer > 0x10FFFF
                                  ? kReplacementRune
                                  : static_cast<int32_t>(v.integer));
          appendPadded(out, spec, s);
          return;
        }
        case 'U': {
          char buf[32];
          std::snprintf(buf, sizeof buf, "U+%04llX", static_cast<unsigned long long>(v.integer));
          appendPadded(out, spec, buf);
          return;
        }
        default:
          appendBadVerb(out, v, verb);
          return;
      }
    case Kind::Float:
      switch (verb) {
        case 'v':
        case 'b':
        case 'g':
        case 'G':
        case 'x':
        case 'X':
        case 'e':
        case 'E':
        case 'f':
        case 'F':
          appendFloat(out, spec, v.floating, verb);
          return;
        default:
          appendBadVerb(out, v, verb);
          return;
      }
    case Kind::String:
      switch (verb) {
        case 'v':
        case 's':
        case 'q':
        case 'x':
        case 'X':
          appendString(out, spec, v.string(), verb);
          return;
        default:
          appendBadVerb(out, v, verb);
          return;
      }
    case Kind::Reference:
      if (v.pointer == nullptr) {
        if (verb == 'v') {
          appendPadded(out, spec, "<nil>");
        } else {
          appendBadVerb(out, v, verb);
        }
        return;
      }
      out += '&';
      appendRecord(out, spec, v, verb, depth);
      return;
    case Kind::Record:
      appendRecord(out, spec, v, verb, depth);
      return;
    case Kind::List:
      out += '[';
      for (size_t i = 0; i < v.size; ++i) {
        if (i > 0) out += ' ';
        appendArg(out, spec, listElement(v, i), verb, depth + 1);
      }
      out += ']';
      return;
  }
}

bool isText(const Value& v) { return v.kind == Kind::String; }

// Reads a decimal number at format[i], before end. A number that grows past
// kMaxFormatWidth is refused: no number is read and i moves to end, the
// rest of the format consumed, so that a width or precision in the millions
// ends the format with "%!(NOVERB)" instead of asking for that much.
bool parseNumberAt(std::string_view format, size_t& i, size_t end, int& n) {
  size_t start = i;
  n = 0;
  while (i < end && format[i] >= '0' && format[i] <= '9') {
    n = n * 10 + (format[i] - '0');
    if (n > kMaxFormatWidth) {
      n = 0;
      i = end;
      return false;
    }
    ++i;
  }
  return i > start;
}

bool isListOrRecord(const Value& v) {
  switch (v.kind) {
    case Kind::Record:
    case Kind::Reference:
    case Kind::List:
      return true;
    default:
      return false;
  }
}

// One operand by its verb; a list or record within its budget of padding.
void appendOperand(std::string& out, Spec spec, const Value& v, char verb) {
  if (spec.hasWidth && spec.width > 0 && isListOrRecord(v)) {
    Budget budget;
    spec.budget = &budget;
    size_t mark = out.size();
    appendArg(out, spec, v, verb, 0);  // measures the padding, makes none
    out.resize(mark);
    spec.budget = nullptr;
    if (budget.refused) {
      out += "%!(BADWIDTH)";
      spec.hasWidth = false;
      spec.width = 0;
    }
  }
  appendArg(out, spec, v, verb, 0);
}

}  // namespace

void appendValue(std::string& out, const Value& v) {
  switch (v.kind) {
    case Kind::Unset:
    case Kind::Missing:
      out += "<no value>";
      return;
    case Kind::String:
      out.append(v.chars, v.size);
      return;
    case Kind::Reference:
      if (v.pointer != nullptr) {
        appendRecord(out, Spec{}, v, 'v', 0);  // a reference prints as its record
        return;
      }
      out += "<nil>";
      return;
    default:
      appendArg(out, Spec{}, v, 'v', 0);
  }
}

void appendPrint(std::string& out, std::span<const Value> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && !isText(args[i]) && !isText(args[i - 1])) out += ' ';
    appendArg(out, Spec{}, args[i], 'v', 0);
  }
}

void appendPrintln(std::string& out, std::span<const Value> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    appendArg(out, Spec{}, args[i], 'v', 0);
  }
  out += '\n';
}

void appendPrintf(std::string& out, std::string_view format, std::span<const Value> args,
                  size_t limit) {
  size_t argNum = 0;
  bool reordered = false;
  size_t i = 0;
  while (i < format.size()) {
    if (out.size() > limit) return;  // the caller refuses the text anyway
    size_t next = format.find('%', i);
    if (next == std::string_view::npos) next = format.size();
    appendText(out, format.substr(i, next - i));
    i = next;
    if (i >= format.size()) break;
    ++i;  // the '%'
    Spec spec;
    for (; i < format.size(); ++i) {
      char c = format[i];
      if (c == '#') {
        spec.sharp = true;
      } else if (c == '0') {
        spec.zero = !spec.minus;
      } else if (c == '+') {
        spec.plus = true;
      } else if (c == '-') {
        spec.minus = true;
        spec.zero = false;
      } else if (c == ' ') {
        spec.space = true;
      } else {
        break;
      }
    }
    bool goodArgNum = true;
    // An explicit operand index: %[2]d.
    auto argIndex = [&]() {
      if (i >= format.size() || format[i] != '[') return;
      reordered = true;
      size_t close = format.find(']', i);
      int n = 0;
      size_t j = i + 1;
      if (close == std::string_view::npos || !parseNumberAt(format, j, close, n) || j != close ||
          n < 1 || static_cast<size_t>(n) > args.size()) {
        goodArgNum = false;
        i = close == std::string_view::npos ? format.size() : close + 1;
        return;
      }
      argNum = static_cast<size_t>(n - 1);
      i = close + 1;
    };
    argIndex();
    if (i < format.size() && format[i] == '*') {
      ++i;
      if (argNum < args.size() && args[argNum].kind == Kind::Int &&
          args[argNum].integer >= -kMaxFormatWidth && args[argNum].integer <= kMaxFormatWidth) {
        spec.hasWidth = true;
        spec.width = static_cast<int>(args[argNum].integer);
        if (spec.width < 0) {
          spec.minus = true;
          spec.zero = false;
          spec.width = -spec.width;
        }
      } else {
        out += "%!(BADWIDTH)";
      }
      ++argNum;
    } else {
      spec.hasWidth = parseNumberAt(format, i, format.size(), spec.width);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      argIndex();
      if (i < format.size() && format[i] == '*') {
        ++i;
        if (argNum < args.size() && args[argNum].kind == Kind::Int && args[argNum].integer >= 0 &&
            args[argNum].integer <= kMaxFormatWidth) {
          spec.hasPrec = true;
          spec.prec = static_cast<int>(args[argNum].integer);
        } else {
          out += "%!(BADPREC)";
        }
        ++argNum;
      } else {
        parseNumberAt(format, i, format.size(), spec.prec);
        spec.hasPrec = true;
      }
    }
    argIndex();
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    int32_t verb = 0;
    i += decodeRune(format, i, &verb);
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (!goodArgNum) {
      out += "%!";
      appendRune(out, verb);
      out += "(BADINDEX)";
      continue;
    }
    if (argNum >= args.size()) {
      out += "%!";
      appendRune(out, verb);
      out += "(MISSING)";
      continue;
    }
    const Value& arg = args[argNum++];
    if (verb == 'v' && spec.plus) {
      spec.plusV = true;
      spec.plus = false;
    }
    if (verb == 'T') {
      appendPadded(out, spec,
                   arg.kind == Kind::Nil || arg.kind == Kind::Missing || arg.kind == Kind::Unset
                       ? "<nil>"
                       : typeName(arg));
    } else if (verb > 0x7F) {
      appendBadVerb(out, arg, verb);
    } else {
      appendOperand(out, spec, arg, static_cast<char>(verb));
    }
  }
  if (!reordered && argNum < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = argNum; k < args.size(); ++k) {
      if (k > argNum) out += ", ";
      const Value& a = args[k];
      if (a.kind == Kind::Nil || a.kind == Kind::Missing || a.kind == Kind::Unset) {
        out += "<nil>";
      } else {
        out += typeName(a);
        out += '=';
        appendArg(out, Spec{}, a, 'v', 0);
      }
    }
    out += ')';
  }
}

}  // namespace tmpl
