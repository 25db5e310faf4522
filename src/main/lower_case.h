// Letter-case folding for comparisons with fixed words.
#pragma once

#include <string>
#include <string_view>

// Every character replaced by its simple lower-case mapping; bytes that are
// not valid UTF-8 stay as they are.
std::string toLowerCase(std::string_view text);
