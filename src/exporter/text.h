#pragma once

#include <string>
#include <string_view>

// Splits at runs of Unicode white space, upper-cases the first character of
// each word (simple mapping) and joins the words with single spaces.
std::string Ucwords(std::string_view s);

// Escapes backslash, double quote, line feed, carriage return and tab for a
// JSON string, backslash first.
std::string escapeJSON(std::string_view s);
