#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Splits at runs of Unicode white space, upper-cases the first character of
// each word (simple mapping) and joins the words with single spaces.
std::string Ucwords(std::string_view s);
// The same, appended to `out`.
void appendUcwords(std::string& out, std::string_view s);

// Makes text safe between the double quotes of a JSON string inside a script
// element: backslash, double quote, line feed, carriage return and tab get
// their short escapes; '<', '>', '&', the other control characters below
// U+0020, U+2028 and U+2029 become \u escapes. The JSON string decodes to
// the original text.
std::string escapeJSON(std::string_view s);
// The same, appended to `out`.
void appendJSONEscaped(std::string& out, std::string_view s);

// The byte length of the Unicode White_Space character at the start of s,
// or 0 when s does not start with one.
size_t leadingWhiteSpaceLength(std::string_view s);

// s without the Unicode White_Space characters at both of its ends.
std::string_view trimWhiteSpace(std::string_view s);
