// Reading creation times and printing display dates.
#include "text/parse_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "base/platform.h"
#include "text/format_date.h"

namespace {

// Checks the fields parseTime reads and the text formatDate prints, for readable dates and for
// text that falls back to the current local time. The fallback has no fixed expected value, so
// those tests read the clock before and after the call and compare with both readings. The date
// tests also switch the time zone of the whole process through setTimeZone, and must end by
// passing nullptr so that later tests run in the system's zone.
struct Matched {
  std::string input;
  int year, month, day, hour, minute, second;
  int64_t nanosecond;
};

TEST(ParseTime, ReadsTheThreeLayoutsAsUtc) {
  // A fraction may follow a point or a comma and is scaled to nanoseconds: ".250" gives 250000000
  // and ".000001" gives 1000. Digits after the ninth do not count.
  const std::vector<Matched> cases = {
      {"2024-03-05 9:07:09", 2024, 3, 5, 9, 7, 9, 0},
      {"2024-03-05 09:07:09", 2024, 3, 5, 9, 7, 9, 0},
      {"2024-03-05 14:07:09.250", 2024, 3, 5, 14, 7, 9, 250000000},
      {"2024-03-05 23:59:59,5", 2024, 3, 5, 23, 59, 59, 500000000},
      {"2024-03-05 0:00:00", 2024, 3, 5, 0, 0, 0, 0},
      {"2024-03-05T14:07:09Z", 2024, 3, 5, 14, 7, 9, 0},
      {"2024-03-05T9:07:09Z", 2024, 3, 5, 9, 7, 9, 0},
      {"2024-03-05T14:07:09.123456789123Z", 2024, 3, 5, 14, 7, 9, 123456789},
      {"2024-03-05T14:07:09.000001Z", 2024, 3, 5, 14, 7, 9, 1000},
      {"2024-03-05", 2024, 3, 5, 0, 0, 0, 0},
      {"2024-02-29", 2024, 2, 29, 0, 0, 0, 0},
      {"2000-02-29 1:02:03", 2000, 2, 29, 1, 2, 3, 0},  // divisible by 400
      {"0999-12-31", 999, 12, 31, 0, 0, 0, 0},
  };
  for (const Matched& c : cases) {
    const ParsedTime t = parseTime(c.input);
    // Holds for texts without a Z too; the flag is false only for the fallback cases below.
    EXPECT_TRUE(t.utc) << c.input;
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond),
              std::tie(c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanosecond))
        << c.input;
  }
}

// Makes `zone` (a POSIX TZ text) the local zone, or the system's own zone
// again for nullptr.
void setTimeZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone != nullptr ? zone : "");
  _tzset();
#else
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  // Makes the C library read TZ again; changing the environment alone need not affect later
  // conversions.
  tzset();
#endif
}

// The local wall-clock fields of a ParsedTime, in an order that compares
// chronologically.
std::tuple<int, int, int, int, int, int> wallClock(const ParsedTime& t) {
  // Nanoseconds are left out because localNow has whole seconds only, and a fraction on one side
  // would upset the comparison.
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::tuple<int, int, int, int, int, int> localNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = platform::localTime(now);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 is stored as 124 and 2 and becomes
  // 2024 and 3.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

TEST(ParseTime, AnythingElseGivesTheCurrentLocalTime) {
  // Blanks around the text, an offset in place of Z, a one-digit minute and a second of 60 are all
  // refused, although a one-digit hour is accepted.
  const std::vector<std::string> unmatched = {
      "",
      "2024-02-30",
      "2023-02-29",
      "1900-02-29",  // divisible by 100, not by 400
      "2024-04-31",
      "2024-13-01",
      "2024-00-10",
      "2024-03-00",
      "2024-03-05T14:07:09+02:00",
      "2024-03-05 ",
      " 2024-03-05",
      "2024-03-05 14:07:09 ",
      "2024-03-05 24:00:00",
      "2024-03-05 14:60:00",
      "2024-03-05 14:07:60",
      "2024-03-05 123:07:09",
      "2024-03-05  9:07:09",
      "2024-03-05 14:7:09",
      "2024-03-05 +9:07:09",
      "2024-03-05 14:07:09.",
      "2024-03-05 14:07:09,",
      "2024-03-05 14:07:09.5x",
      "2024-03-05 14:07:09Z",      // Z belongs to layout 2 only
      "2024-03-05T14:07:09",       // layout 2 without its Z
      "2024-03-05T14:07:09.250",   // likewise with a fraction
      "2024-03-05T14:07:09Z.250",  // the fraction goes before the Z
      "2024-03-05t14:07:09z",
      "2024-03-05T14:07",
      "2024-03-05.5",  // no fraction without a time
      "24-03-05",
      "2024-3-5",
      "20240-03-05",
      "2024/03/05",
  };
  for (const std::string& input : unmatched) {
    // The clock may tick during the call, so the result only has to lie between the two readings.
    // Tuples compare from the year down, so 10:00:59 still sorts before 10:01:00.
    const auto before = localNow();
    const ParsedTime t = parseTime(input);
    const auto after = localNow();
    EXPECT_FALSE(t.utc) << input;
    EXPECT_LE(before, wallClock(t)) << input;
    EXPECT_LE(wallClock(t), after) << input;
  }
}

struct Formatted {
  std::string input;
  std::string expected;
};

TEST(FormatDate, PrintsMonthDayAndYearOfTheValueRead) {
  // The inputs cover all twelve month names. Day and year keep their leading zeros, as in "Sep 09,
  // 0999".
  const std::vector<Formatted> cases = {
      {"2024-03-05 14:07:09", "Mar 05, 2024"},  {"2024-01-01", "Jan 01, 2024"},
      {"2023-02-28T00:00:00Z", "Feb 28, 2023"}, {"2022-04-10", "Apr 10, 2022"},
      {"2022-05-31", "May 31, 2022"},           {"2022-06-09", "Jun 09, 2022"},
      {"2022-07-15 7:00:00", "Jul 15, 2022"},   {"2022-08-20", "Aug 20, 2022"},
      {"2022-09-30", "Sep 30, 2022"},           {"2022-10-01", "Oct 01, 2022"},
      {"2022-11-11", "Nov 11, 2022"},           {"2024-12-31", "Dec 31, 2024"},
      {"0999-09-09", "Sep 09, 0999"},
  };
  for (const Formatted& c : cases) EXPECT_EQ(formatDate(c.input), c.expected) << c.input;
}

TEST(FormatDate, KeepsUtcWhateverTheLocalZone) {
  // Fourteen hours ahead of UTC, where 23:30 UTC is already the next day.
  setTimeZone("XYZ-14");
  // In this zone the moment is 13:30 on March 6, so a conversion to local time would print "Mar
  // 06, 2024".
  EXPECT_EQ(formatDate("2024-03-05T23:30:00Z"), "Mar 05, 2024");
  EXPECT_EQ(formatDate("2024-03-05 23:30:00"), "Mar 05, 2024");
  setTimeZone(nullptr);
}

std::string localDateNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm local = platform::localTime(now);
  char text[32];
  std::strftime(text, sizeof text, "%b %d, %Y", &local);
  return text;
}

TEST(FormatDate, ShowsTheCurrentLocalDateForUnreadableText) {
  // POSIX signs are reversed: these zones are 14 hours ahead of UTC and 12 behind. Being 26 hours
  // apart, they never share a date, and at least one differs from the UTC date at any moment; at
  // 11:00 UTC both do.
  for (const char* zone : {"XYZ-14", "XYZ+12"}) {
    setTimeZone(zone);
    const std::string before = localDateNow();
    const std::string shown = formatDate("yesterday");
    const std::string after = localDateNow();
    // Either date is accepted, since midnight may pass between the readings. A failure here does
    // not leave the test, so the zone is still reset below.
    EXPECT_TRUE(shown == before || shown == after) << zone << ": " << shown;
  }
  setTimeZone(nullptr);
}

}  // namespace
