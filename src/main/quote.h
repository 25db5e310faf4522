// Quoting of arbitrary bytes for messages: the text in double quotes, with
// anything that could confuse a reader or a terminal escaped.
#pragma once

#include <string>
#include <string_view>

// `"` and `\` get a backslash; printable characters stay as they are; the
// control characters \a \b \f \n \r \t \v use their short escapes; other
// control characters and bytes that are not valid UTF-8 become \xNN; other
// characters that cannot be printed become \uNNNN or \UNNNNNNNN.
std::string quoteString(std::string_view text);
