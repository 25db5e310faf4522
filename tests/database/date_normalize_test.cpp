#include "database/date_normalize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct DateCase {
  const char* text;
  std::optional<std::string> rfc3339;  // nullopt: no form matches
};

class NormalizeDateTextTest : public testing::TestWithParam<DateCase> {};

TEST_P(NormalizeDateTextTest, ReadsTheAcceptedFormsOnly) {
  const DateCase& c = GetParam();
  std::string out = "untouched";
  const bool matched = normalizeDateText(c.text, out);
  if (c.rfc3339) {
    EXPECT_TRUE(matched);
    EXPECT_EQ(out, *c.rfc3339);
  } else {
    EXPECT_FALSE(matched);
    EXPECT_EQ(out, "untouched");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NormalizeDateTextTest,
    testing::Values(
        // A clock's printed form: zone name after a compact offset, an
        // optional monotonic reading, white space around.
        DateCase{"2024-03-05 14:07:09 +0000 UTC", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05 14:07:09.123456789 +0100 CET", "2024-03-05T14:07:09.123456789+01:00"},
        DateCase{"2024-03-05 14:07:09.5 -0230 NDT m=+0.000012", "2024-03-05T14:07:09.5-02:30"},
        DateCase{"  2024-03-05 14:07:09 +0000 UTC\t", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05 14:07:09 +0300 +03", "2024-03-05T14:07:09+03:00"},
        DateCase{"2024-03-05 14:07:09 +0000", std::nullopt},      // zone name missing
        DateCase{"2024-03-05 14:07:09 +0000 utc", std::nullopt},  // not a zone name
        DateCase{"2024-03-05 14:07 +0000 UTC", std::nullopt},     // seconds required
        // Offsets after the seconds.
        DateCase{"2024-03-05 14:07:09+01:00", "2024-03-05T14:07:09+01:00"},
        DateCase{"2024-03-05T14:07:09.250-05:00", "2024-03-05T14:07:09.25-05:00"},
        DateCase{"2024-03-05T14:07:09-00:00", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05T14:07:09+0100", std::nullopt},  // offset needs its colon here
        DateCase{"2024-03-05T14:07:09+24:00", std::nullopt},
        // No offset: UTC. One trailing Z is dropped first.
        DateCase{"2024-03-05 14:07:09", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05T14:07:09Z", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05T14:07:09+02:00Z", "2024-03-05T14:07:09+02:00"},
        DateCase{"2024-03-05T14:07:09ZZ", std::nullopt},
        DateCase{"2024-03-05T14:07:09z", std::nullopt},
        DateCase{"2024-03-05 4:07:09", "2024-03-05T04:07:09Z"},
        DateCase{"2024-03-05 14:07", "2024-03-05T14:07:00Z"},
        DateCase{"2024-03-05T9:30", "2024-03-05T09:30:00Z"},
        DateCase{"2024-03-05", "2024-03-05T00:00:00Z"},
        DateCase{"2024-03-05Z", "2024-03-05T00:00:00Z"},
        // Fractions: "." or ",", nine digits kept, trailing zeros and a
        // zero fraction dropped.
        DateCase{"2024-03-05 14:07:09,5", "2024-03-05T14:07:09.5Z"},
        DateCase{"2024-03-05 14:07:09.1234567891", "2024-03-05T14:07:09.123456789Z"},
        DateCase{"2024-03-05 14:07:09.000", "2024-03-05T14:07:09Z"},
        DateCase{"2024-03-05 14:07:09.", std::nullopt},
        // Days and times that do not exist.
        DateCase{"2024-02-29", "2024-02-29T00:00:00Z"},
        DateCase{"2000-02-29", "2000-02-29T00:00:00Z"}, DateCase{"2023-02-29", std::nullopt},
        DateCase{"1900-02-29", std::nullopt}, DateCase{"2024-04-31", std::nullopt},
        DateCase{"2024-13-01", std::nullopt}, DateCase{"2024-00-10", std::nullopt},
        DateCase{"2024-03-05 24:00:00", std::nullopt},
        DateCase{"2024-03-05 14:60:00", std::nullopt},
        DateCase{"2024-03-05 14:07:60", std::nullopt},
        // Everything else stays as it is.
        DateCase{"", std::nullopt}, DateCase{"24-03-05", std::nullopt},
        DateCase{"2024-3-5", std::nullopt}, DateCase{"2024/03/05", std::nullopt},
        DateCase{" 2024-03-05", std::nullopt}, DateCase{"2024-03-05 ", std::nullopt},
        DateCase{"2024-03-05  14:07:09", std::nullopt},
        DateCase{"2024-03-05 114:07:09", std::nullopt}, DateCase{"Mar 05, 2024", std::nullopt},
        DateCase{"1709647629", std::nullopt}));

TEST(IsDateTypeNameTest, ComparesTheUpperCasedNameExactly) {
  for (const char* name : {"DATE", "date", "DateTime", "TIMESTAMP", "timestamp",
                           "t\xC4\xB1mestamp" /* dotless i upper-cases to I */}) {
    EXPECT_TRUE(isDateTypeName(name)) << name;
  }
  for (const char* name : {"DATETIME(6)", "TEXT", "", " DATE", "DATE ", "TIMESTAMPTZ", "DAT"}) {
    EXPECT_FALSE(isDateTypeName(name)) << name;
  }
}

}  // namespace
