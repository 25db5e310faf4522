// Text values of date columns are handed on in RFC 3339 form, so that every
// later stage sees one spelling of a moment whatever wrote the database.
#pragma once

#include <string>
#include <string_view>

// True when the declared type, upper-cased, is exactly DATE, DATETIME or
// TIMESTAMP. "DATETIME(6)" and "TEXT" are not date types.
bool isDateTypeName(std::string_view declaredType);

// Reads text as a date and time in one of the accepted forms and writes that
// moment in RFC 3339 form into out. Returns false, leaving out untouched,
// when no form matches.
//
// Accepted, tried in this order:
//   "2024-03-05 14:07:09.5 +0100 CET" (surrounding white space and a
//       trailing "m=..." clock reading are ignored)
//   "2024-03-05 14:07:09.5+01:00", "2024-03-05T14:07:09.5+01:00"
//   "2024-03-05 14:07:09.5", "2024-03-05T14:07:09.5"    (UTC)
//   "2024-03-05 14:07", "2024-03-05T14:07"              (UTC)
//   "2024-03-05"                                        (UTC)
// The fraction is optional, may start with "," and keeps nine digits; the
// hour may have one digit; one trailing "Z" is ignored outside the first form.
bool normalizeDateText(std::string_view text, std::string& out);
