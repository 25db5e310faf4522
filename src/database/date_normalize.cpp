#include "database/date_normalize.h"

#include <cstddef>

#include "database/simple_case.h"
#include "text/text.h"

namespace {

struct Moment {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  char fraction[9] = {};  // the first nine digits as written
  int fractionDigits = 0;
  int offsetMinutes = 0;  // east of UTC
};

// Reads a text from left to right; every reader either consumes what it
// accepts or reports failure, and a failed form is simply abandoned.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }

  bool consume(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool nextIsDigit(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() && isDigit(text_[pos_ + ahead]);
  }

  // Exactly n digits.
  bool digits(int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
      if (!nextIsDigit()) return false;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return true;
  }

  // One digit, or two when a second follows.
  bool oneOrTwoDigits(int& value) {
    if (!digits(1, value)) return false;
    if (nextIsDigit()) value = value * 10 + (text_[pos_++] - '0');
    return true;
  }

  bool sign(int& factor) {
    if (consume('+')) {
      factor = 1;
    } else if (consume('-')) {
      factor = -1;
    } else {
      return false;
    }
    return true;
  }

  char take() { return text_[pos_++]; }
  size_t remaining() const { return text_.size() - pos_; }
  char peek(size_t ahead = 0) const { return text_[pos_ + ahead]; }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

// YYYY-MM-DD naming a day that exists.
bool readDate(Cursor& c, Moment& m) {
  if (!c.digits(4, m.year) || !c.consume('-') || !c.digits(2, m.month) || !c.consume('-') ||
      !c.digits(2, m.day)) {
    return false;
  }
  return m.month >= 1 && m.month <= 12 && m.day >= 1 && m.day <= daysInMonth(m.year, m.month);
}

// H:MM or HH:MM.
bool readHourMinute(Cursor& c, Moment& m) {
  return c.oneOrTwoDigits(m.hour) && c.consume(':') && c.digits(2, m.minute) && m.hour <= 23 &&
         m.minute <= 59;
}

// :SS and an optional fraction: "." or "," and at least one digit.
bool readSeconds(Cursor& c, Moment& m) {
  if (!c.consume(':') || !c.digits(2, m.second) || m.second > 59) return false;
  if (c.remaining() >= 2 && (c.peek() == '.' || c.peek() == ',') && Cursor::isDigit(c.peek(1))) {
    c.take();
    while (c.nextIsDigit()) {
      char digit = c.take();
      if (m.fractionDigits < 9) m.fraction[m.fractionDigits++] = digit;
    }
  }
  return true;
}

bool validOffset(int hours, int minutes) { return hours <= 23 && minutes <= 59; }

// +hh:mm
bool readColonOffset(Cursor& c, Moment& m) {
  int factor = 0, hours = 0, minutes = 0;
  if (!c.sign(factor) || !c.digits(2, hours) || !c.consume(':') || !c.digits(2, minutes)) {
    return false;
  }
  if (!validOffset(hours, minutes)) return false;
  m.offsetMinutes = factor * (hours * 60 + minutes);
  return true;
}

// +hhmm
bool readCompactOffset(Cursor& c, Moment& m) {
  int factor = 0, hours = 0, minutes = 0;
  if (!c.sign(factor) || !c.digits(2, hours) || !c.digits(2, minutes)) return false;
  if (!validOffset(hours, minutes)) return false;
  m.offsetMinutes = factor * (hours * 60 + minutes);
  return true;
}

// A zone's name as clocks print it: three to five capital letters ("UTC",
// "CEST"), or, for zones without a name, a signed hour or hour and minute
// ("+03", "+0530"). It is only a label; the numeric offset before it counts.
bool readZoneName(Cursor& c) {
  size_t letters = 0;
  while (c.remaining() > letters && c.peek(letters) >= 'A' && c.peek(letters) <= 'Z') ++letters;
  if (letters >= 3 && letters <= 5 && letters == c.remaining()) return true;
  int factor = 0, value = 0;
  if (!c.sign(factor)) return false;
  if (c.remaining() == 2) return c.digits(2, value);
  return c.remaining() == 4 && c.digits(4, value);
}

// "date hh:mm:ss[.frac] +hhmm ZONE"
bool readZoneForm(std::string_view text, Moment& m) {
  Cursor c(text);
  return readDate(c, m) && c.consume(' ') && readHourMinute(c, m) && readSeconds(c, m) &&
         c.consume(' ') && readCompactOffset(c, m) && c.consume(' ') && readZoneName(c);
}

// The forms with an optional clock and an optional offset after seconds.
bool readPlainForms(std::string_view text, Moment& m) {
  Cursor c(text);
  if (!readDate(c, m)) return false;
  if (c.atEnd()) return true;
  if (!c.consume(' ') && !c.consume('T')) return false;
  if (!readHourMinute(c, m)) return false;
  if (c.atEnd()) return true;
  if (!readSeconds(c, m)) return false;
  if (c.atEnd()) return true;
  return readColonOffset(c, m) && c.atEnd();
}

char* putDigits(char* p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

void writeRfc3339(const Moment& m, std::string& out) {
  char buffer[48];
  char* p = buffer;
  p = putDigits(p, m.year, 4);
  *p++ = '-';
  p = putDigits(p, m.month, 2);
  *p++ = '-';
  p = putDigits(p, m.day, 2);
  *p++ = 'T';
  p = putDigits(p, m.hour, 2);
  *p++ = ':';
  p = putDigits(p, m.minute, 2);
  *p++ = ':';
  p = putDigits(p, m.second, 2);
  int digits = m.fractionDigits;
  while (digits > 0 && m.fraction[digits - 1] == '0') --digits;
  if (digits > 0) {
    *p++ = '.';
    for (int i = 0; i < digits; ++i) *p++ = m.fraction[i];
  }
  if (m.offsetMinutes == 0) {
    *p++ = 'Z';
  } else {
    int offset = m.offsetMinutes;
    *p++ = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    p = putDigits(p, offset / 60, 2);
    *p++ = ':';
    p = putDigits(p, offset % 60, 2);
  }
  out.assign(buffer, static_cast<size_t>(p - buffer));
}

}  // namespace

bool isDateTypeName(std::string_view declaredType) {
  const std::string upper = simpleUpperCase(declaredType);
  return upper == "DATE" || upper == "DATETIME" || upper == "TIMESTAMP";
}

bool normalizeDateText(std::string_view text, std::string& out) {
  // The clock form ends in " +hhmm ZONE" and the plain forms never hold a
  // space after the seconds, so no text matches both: the common plain
  // forms are tried first.
  Moment moment;
  std::string_view plain = text;
  if (!plain.empty() && plain.back() == 'Z') plain.remove_suffix(1);
  if (readPlainForms(plain, moment)) {
    writeRfc3339(moment, out);
    return true;
  }
  moment = Moment{};
  std::string_view clockReading = text;
  if (size_t cut = clockReading.find("m="); cut != std::string_view::npos && cut > 0) {
    clockReading = clockReading.substr(0, cut);
  }
  if (readZoneForm(trimWhiteSpace(clockReading), moment)) {
    writeRfc3339(moment, out);
    return true;
  }
  return false;
}
