// Matching of JSON object keys to record fields: a key matches a field's
// name exactly or, when no field matches exactly, without regard to letter
// case (Unicode simple case folding).
#pragma once

#include <span>
#include <string_view>

// True when a and b are equal under simple case folding.
bool equalFold(std::string_view a, std::string_view b);

// The index of the field a key names: an exact match first, else the first
// case-insensitive one; -1 when none.
int matchKey(std::span<const std::string_view> fieldNames, std::string_view key);
