/*
 * Reads single values out of an in-memory SQLite table to pin down how a column becomes a string
 * or a 64-bit integer. StoredValue creates the table, stores one SQL expression and leaves a
 * statement on the row; the parameterized tests hand that statement to the reader and compare the
 * result with a table of cases. The declared type matters twice: its affinity can convert a value
 * on insertion, and a date type name makes the string reader reformat text.
 */
#include "database/column_reader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include "database/date_normalize.h"

namespace {

// One value stored in a one-column table declared with declaredType, and a
// statement positioned on its row.
class StoredValue {
 public:
  // A constructor cannot use the ASSERT macros, so a failed step is recorded with EXPECT. An empty
  // declaredType gives the column no affinity, and SQLite then keeps the value's own storage
  // class: 100.0 stays REAL and '12' stays TEXT.
  StoredValue(const std::string& declaredType, const std::string& sqlValue) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    const std::string setup = "CREATE TABLE posts (value " + declaredType +
                              "); INSERT INTO posts VALUES (" + sqlValue + ");";
    EXPECT_EQ(sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << setup;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT value FROM posts", -1, &statement_, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement_), SQLITE_ROW);
  }
  ~StoredValue() {
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // a prepared statement.
    sqlite3_finalize(statement_);
    sqlite3_close(db_);
  }
  sqlite3_stmt* statement() const { return statement_; }
  bool dateColumn() const {
    // SQLite returns null for a column declared without a type, as in the cases with an empty
    // declaredType.
    const char* declared = sqlite3_column_decltype(statement_, 0);
    return declared && isDateTypeName(declared);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

struct StringCase {
  const char* declaredType;
  // An SQL expression pasted into the INSERT as it stands, so text needs its own single quotes.
  std::string sqlValue;
  std::string expected;
};

class ReadStringColumnTest : public testing::TestWithParam<StringCase> {};

TEST_P(ReadStringColumnTest, ReadsEachStorageClass) {
  const StringCase& c = GetParam();
  StoredValue stored(c.declaredType, c.sqlValue);
  // The old content must be replaced, which matters most where the expected result is an empty
  // string.
  std::string out = "stale";
  Status read =
      readStringColumn(stored.statement(), 0, stored.dateColumn(), NullMeans::kUnreadable, out);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(out, c.expected);
}

// Expected strings that contain a NUL are built with a length, as in {"a\0b", 3}, because a bare
// literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    StorageClasses, ReadStringColumnTest,
    testing::Values(StringCase{"", "42", "42"}, StringCase{"", "-42", "-42"},
                    StringCase{"", "9223372036854775807", "9223372036854775807"},
                    StringCase{"", "0.1", "0.1"},
                    StringCase{"", "0.1 + 0.2", "0.30000000000000004"},
                    StringCase{"", "100.0", "100"}, StringCase{"", "-2.5e-7", "-2.5e-07"},
                    StringCase{"", "1e21", "1e+21"}, StringCase{"TEXT", "'plain'", "plain"},
                    StringCase{"TEXT", "''", ""},
                    StringCase{"TEXT", "'a' || char(0) || 'b'", {"a\0b", 3}},
                    StringCase{"",
                               "x'00FF41'",
                               {"\0\xFF"
                                "A",
                                3}},
                    // Text of a date column is handed on in RFC 3339 form; other
                    // classes and other declared types keep their reading.
                    StringCase{"DATETIME", "'2024-03-05 14:07:09'", "2024-03-05T14:07:09Z"},
                    StringCase{"datetime", "'2024-03-05'", "2024-03-05T00:00:00Z"},
                    StringCase{"DATE", "'2024-03-05T14:07:09+01:00'", "2024-03-05T14:07:09+01:00"},
                    StringCase{"TIMESTAMP", "'yesterday'", "yesterday"},
                    StringCase{"TIMESTAMP", "1709647629", "1709647629"},
                    StringCase{"DATETIME", "x'323032342D30332D3035'", "2024-03-05"},
                    StringCase{"TEXT", "'2024-03-05 14:07:09'", "2024-03-05 14:07:09"},
                    StringCase{"DATETIME(6)", "'2024-03-05 14:07:09'", "2024-03-05 14:07:09"}));

TEST(ReadStringColumnNullTest, NullIsUnreadableOrEmptyAsAsked) {
  StoredValue stored("TEXT", "NULL");
  std::string out = "stale";
  Status unreadable = readStringColumn(stored.statement(), 0, false, NullMeans::kUnreadable, out);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "column 0 (value): NULL cannot be read as a string");
  // Reading does not step the statement, so the same NULL row serves both calls.
  ASSERT_TRUE(readStringColumn(stored.statement(), 0, false, NullMeans::kEmptyString, out));
  EXPECT_EQ(out, "");
}

struct IntegerCase {
  std::string sqlValue;  // stored in a column without type affinity
  std::optional<int64_t> expected;
};

class ReadIntegerColumnTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerColumnTest, ReadsWholeNumbersOnly) {
  const IntegerCase& c = GetParam();
  StoredValue stored("", c.sqlValue);
  Result<int64_t> id = readIntegerColumn(stored.statement(), 0);
  if (c.expected) {
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(*id, *c.expected);
  } else {
    ASSERT_FALSE(id) << *id;
    EXPECT_TRUE(id.error().message.starts_with("column 0 (value): ")) << id.error().message;
  }
}

// 5.0 is stored as REAL but is whole, so it reads as 5, while 5.5 fails. 9223372036854775808 is
// INT64_MAX + 1 and 1e19 is larger still; both must be refused, not wrapped or clamped. The blob
// x'3132' holds the bytes of "12" and is parsed like text.
INSTANTIATE_TEST_SUITE_P(
    StorageClasses, ReadIntegerColumnTest,
    testing::Values(IntegerCase{"7", 7}, IntegerCase{"-7", -7}, IntegerCase{"'12'", 12},
                    IntegerCase{"'+12'", 12}, IntegerCase{"'-0012'", -12},
                    IntegerCase{"'9223372036854775807'", INT64_MAX},
                    IntegerCase{"'-9223372036854775808'", INT64_MIN}, IntegerCase{"x'3132'", 12},
                    IntegerCase{"5.0", 5}, IntegerCase{"'9223372036854775808'", std::nullopt},
                    IntegerCase{"'12a'", std::nullopt}, IntegerCase{"' 12'", std::nullopt},
                    IntegerCase{"'12 '", std::nullopt}, IntegerCase{"''", std::nullopt},
                    IntegerCase{"'+'", std::nullopt}, IntegerCase{"'0x1F'", std::nullopt},
                    IntegerCase{"'1_000'", std::nullopt}, IntegerCase{"5.5", std::nullopt},
                    IntegerCase{"1e19", std::nullopt}, IntegerCase{"NULL", std::nullopt}));

}  // namespace
