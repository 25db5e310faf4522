/*
 * Checks parseDecimalInteger with one table of texts, where nullopt stands for a refusal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/number_syntax.h"

namespace {

// Unlike the command line's numbers, 007 is decimal here and neither prefixes nor underscores are
// allowed. 184467440737095516160 is ten times 2 to the 64th and would wrap round to 0 in 64 bits,
// so overflow has to be noticed while the digits are added up.
TEST(DecimalIntegerTest, OnlySignAndDigitsWithinRange) {
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
      {"250", 250},
      {"+7", 7},
      {"-5", -5},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"184467440737095516160", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"2.5", std::nullopt},
      {"0x10", std::nullopt},
      {"1_000", std::nullopt},
      {"+-1", std::nullopt},
      {"five", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseDecimalInteger(text), expected);
  }
}

}  // namespace
