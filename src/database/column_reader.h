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

// Replaces out with the column's value as a string: NULL by nullMeans,
// INTEGER and REAL as decimal text, TEXT and BLOB byte for byte. A TEXT value
// of a date column is handed on in RFC 3339 form when it reads as a date.
Status readStringColumn(sqlite3_stmt* statement, int column, bool dateColumn, NullMeans nullMeans,
                        std::string& out);

// The column's value as a 64-bit integer: INTEGER as it is, TEXT and BLOB
// when they hold a decimal integer, REAL when it is a whole number in range.
Result<int64_t> readIntegerColumn(sqlite3_stmt* statement, int column);

// "column 2 (slug): reason", the way a row that cannot be read is reported.
Error columnError(sqlite3_stmt* statement, int column, std::string_view reason);
