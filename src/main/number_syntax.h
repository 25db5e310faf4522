// The number and truth-value spellings accepted on the command line and in
// the operator's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include "base/error.h"  // std::expected, or its stand-in

enum class NumberFault { Syntax, Range };

// A 64-bit signed integer with an optional sign, in decimal or, after the
// prefixes 0x, 0o and 0b (either letter case), in base 16, 8 or 2; a leading
// 0 alone also means base 8. Single underscores may separate digits, and
// may follow a base prefix.
std::expected<int64_t, NumberFault> parseFlagInteger(std::string_view text);

// One of the twelve spellings 1 t T TRUE true True / 0 f F FALSE false False.
std::optional<bool> parseFlagBoolean(std::string_view text);

// An optional sign followed by decimal digits and nothing else, within the
// 64-bit range.
std::optional<int64_t> parseDecimalInteger(std::string_view text);
