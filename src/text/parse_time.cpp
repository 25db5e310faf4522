/*
 * Turns a timestamp's text into calendar fields by trying three fixed layouts in turn, and takes
 * the local clock when none fits. Each try starts a new cursor at the beginning of the text, reads
 * the date and perhaps a clock time, then requires that nothing is left over and that the fields
 * form a real date. Bad input is therefore never reported as an error; only the utc flag tells the
 * fallback apart.
 */
#include "text/parse_time.h"

#include <chrono>
#include <ctime>

#include "base/platform.h"

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  // The month must already be 1 to 12, since it indexes the table; isValid checks it first.
  return kDays[month - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the text left to right; every read either consumes exactly what it
// expects or fails without side effects that matter.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }

  bool literal(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Exactly `count` digits.
  bool digits(int count, int& value) {
    // pos_ never passes the end, so the subtraction cannot wrap. On failure neither pos_ nor value
    // changes.
    if (text_.size() - pos_ < static_cast<size_t>(count)) return false;
    int result = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (!isDigit(c)) return false;
      result = result * 10 + (c - '0');
    }
    pos_ += count;
    value = result;
    return true;
  }

  // One or two digits, as many as are there.
  bool oneOrTwoDigits(int& value) {
    if (!digits(1, value)) return false;
    int second = 0;
    if (!atEnd() && isDigit(text_[pos_]) && digits(1, second)) value = value * 10 + second;
    return true;
  }

  // An optional fraction: a full stop or comma and at least one digit.
  // Digits beyond nanoseconds are read but carry no further precision.
  bool optionalFraction(int64_t& nanosecond) {
    if (atEnd() || (text_[pos_] != '.' && text_[pos_] != ',')) return true;
    size_t p = pos_ + 1;
    if (p == text_.size() || !isDigit(text_[p])) return false;
    int64_t value = 0;
    int scale = 0;
    for (; p < text_.size() && isDigit(text_[p]); ++p) {
      if (scale < 9) {
        value = value * 10 + (text_[p] - '0');
        ++scale;
      }
    }
    // Scales a short fraction up to nanoseconds: ".5" leaves value 5 and scale 1, and eight more
    // tens give 500000000. A tenth digit onwards is cut off, not rounded.
    for (; scale < 9; ++scale) value *= 10;
    nanosecond = value;
    pos_ = p;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool readDate(Cursor& in, ParsedTime& out) {
  return in.digits(4, out.year) && in.literal('-') && in.digits(2, out.month) && in.literal('-') &&
         in.digits(2, out.day);
}

bool readClock(Cursor& in, ParsedTime& out) {
  return in.oneOrTwoDigits(out.hour) && in.literal(':') && in.digits(2, out.minute) &&
         in.literal(':') && in.digits(2, out.second) && in.optionalFraction(out.nanosecond);
}

bool isValid(const ParsedTime& t) {
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) return false;
  // The digit readers yield no negative numbers, so upper bounds suffice. A leap second, ":60", is
  // refused and so ends in the fallback.
  return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// Layout 1 "YYYY-MM-DD H:MM:SS[.f]", layout 2 "YYYY-MM-DDTH:MM:SS[.f]Z",
// layout 3 "YYYY-MM-DD"; the whole text must be consumed.
bool matchLayout(std::string_view text, int layout, ParsedTime& out) {
  // Filled separately so that out changes only on a full match; utc keeps its default of true.
  ParsedTime t;
  Cursor in(text);
  if (!readDate(in, t)) return false;
  switch (layout) {
    case 1:
      if (!(in.literal(' ') && readClock(in, t))) return false;
      break;
    case 2:
      if (!(in.literal('T') && readClock(in, t) && in.literal('Z'))) return false;
      break;
    default:
      break;
  }
  if (!in.atEnd() || !isValid(t)) return false;
  out = t;
  return true;
}

ParsedTime currentLocalTime() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Rounding down rather than toward zero keeps the nanoseconds non-negative even for a clock
  // before the epoch.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const std::tm local = platform::localTime(static_cast<std::time_t>(seconds.count()));
  ParsedTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.nanosecond = std::chrono::nanoseconds(now - seconds).count();
  t.utc = false;
  return t;
}

}  // namespace

ParsedTime parseTime(std::string_view t) {
  ParsedTime parsed;
  for (int layout = 1; layout <= 3; ++layout) {
    // At most one layout can match, as the character after the date, or its absence, decides.
    if (matchLayout(t, layout, parsed)) return parsed;
  }
  return currentLocalTime();
}
