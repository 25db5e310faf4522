// Letter-case mapping of short names (file extensions, declared column
// types) before they are compared with fixed words.
#pragma once

#include <string>
#include <string_view>

// Every character replaced by its simple upper-case or lower-case mapping;
// bytes that are not valid UTF-8 stay as they are.
std::string simpleUpperCase(std::string_view text);
std::string simpleLowerCase(std::string_view text);
