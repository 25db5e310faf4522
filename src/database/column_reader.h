// Reading one column of a result row by its storage class. The database
// hands every value over with its class, and each class has one reading.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// The value of text holding a decimal integer: an optional sign and one or
// more ASCII digits, within 64 bits. Nothing else, not even white space.
std::optional<int64_t> parseDecimalInt64(std::string_view text);

// Replaces out with the shortest decimal text that reads back as value.
void formatShortestReal(double value, std::string& out);

// What a NULL in a string column means.
enum class NullMeans { kUnreadable, kEmptyString };

// A column's value as the database hands it over: its storage class and,
// by that class, its number or its bytes. The bytes are the statement's
// until it moves on.
struct ColumnValue {
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;
};
ColumnValue columnValue(sqlite3_stmt* statement, int column);

// Replaces out with a value that is not NULL as a string: INTEGER and REAL
// as decimal text, TEXT and BLOB byte for byte, and the TEXT of a date
// column in RFC 3339 form when it reads as a date.
void valueAsString(const ColumnValue& value, bool dateColumn, std::string& out);

// Replaces out with the column's value as a string: NULL by nullMeans, any
// other value as valueAsString gives it.
Status readStringColumn(sqlite3_stmt* statement, int column, bool dateColumn, NullMeans nullMeans,
                        std::string& out);

// The column's value as a 64-bit integer: INTEGER as it is, TEXT and BLOB
// when they hold a decimal integer, REAL when it is a whole number in range.
Result<int64_t> readIntegerColumn(sqlite3_stmt* statement, int column);

// "column 2 (slug): reason", the way a row that cannot be read is reported.
Error columnError(sqlite3_stmt* statement, int column, std::string_view reason);
