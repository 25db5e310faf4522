#pragma once

#include <cstdint>
#include <string_view>

// A calendar moment as parseTime reads it.
struct ParsedTime {
  int year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t nanosecond = 0;
  bool utc = true;  // false: the current local time (nothing matched)
};

// Reads "YYYY-MM-DD H:MM:SS[.frac]", "YYYY-MM-DDTH:MM:SS[.frac]Z" or
// "YYYY-MM-DD" as UTC; anything else gives the current local time.
ParsedTime parseTime(std::string_view t);
