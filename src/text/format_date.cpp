#include "text/format_date.h"

#include "text/parse_time.h"

namespace {

void appendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string formatDate(std::string_view t) {
  static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // parseTime already gives the fields in the value's own zone: UTC for a
  // matched layout, local time for the fallback.
  const ParsedTime parsed = parseTime(t);
  std::string out;
  out.reserve(12);
  out.append(kMonths[parsed.month - 1]);
  out.push_back(' ');
  appendTwoDigits(out, parsed.day);
  out.append(", ");
  appendTwoDigits(out, parsed.year / 100);
  appendTwoDigits(out, parsed.year % 100);
  return out;
}
