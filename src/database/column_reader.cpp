/*
 * Turns one column of the current SQLite row into a string or a 64-bit integer, following the
 * storage class SQLite reports. String reads go through columnValue, which fetches the value once,
 * and then valueAsString, which writes it into the caller's buffer. Integer reads go straight to
 * the statement and accept another class only when no information is lost. Values that cannot be
 * read come back as errors built by columnError.
 */
#include "database/column_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/string_room.h"
#include "database/date_normalize.h"

std::optional<int64_t> parseDecimalInt64(std::string_view text) {
  // from_chars takes a leading minus but not a plus, so the sign is read
  // here and the digits on their own.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a sign with no digits. A second sign, as in "+-5", fails below because an unsigned
  // from_chars accepts none.
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // The error covers overflow past 64 bits and a missing digit; the end check refuses leftovers
  // such as the space in "12 ".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (negative) {
    // The negative range reaches one further than the positive: 9223372036854775808 is valid only
    // with a minus.
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // Subtracting in unsigned arithmetic wraps instead of overflowing: for "-5" it gives 2^64 - 5,
    // which converts to -5, and the smallest int64_t works the same way.
    return static_cast<int64_t>(0 - magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

void formatShortestReal(double value, std::string& out) {
  // Room enough: the longest shortest form of a double has 24 characters, as in
  // "-2.2250738585072014e-308". Whole numbers carry no ".0", so 2.0 becomes "2", and 100000.0
  // becomes the shorter "1e+05".
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.assign(buffer, error == std::errc() ? end : buffer);
}

Error columnError(sqlite3_stmt* statement, int column, std::string_view reason) {
  // SQLite can return a null name when memory runs out, and a null pointer must not be appended to
  // a string.
  const char* name = sqlite3_column_name(statement, column);
  std::string message = "column " + std::to_string(column) + " (" + (name ? name : "") + "): ";
  message.append(reason);
  return Error{std::move(message)};
}

namespace {

void formatInteger(int64_t value, std::string& out) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.assign(buffer, error == std::errc() ? end : buffer);
}

std::string_view bytesOf(const void* data, int size) {
  // SQLite gives a null pointer for a zero-length blob, which reads as empty bytes here.
  if (data == nullptr || size <= 0) return {};
  return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

ColumnValue columnValue(sqlite3_stmt* statement, int column) {
  ColumnValue value;
  // The class is asked for before any value is fetched, because SQLite leaves it undefined once a
  // fetch has converted the value.
  value.type = sqlite3_column_type(statement, column);
  switch (value.type) {
    case SQLITE_INTEGER:
      value.integer = sqlite3_column_int64(statement, column);
      break;
    case SQLITE_FLOAT:
      value.real = sqlite3_column_double(statement, column);
      break;
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(statement, column);
      value.bytes = bytesOf(data, sqlite3_column_bytes(statement, column));
      break;
    }
    case SQLITE_TEXT: {
      // Text first, then its length: asking for the length first could
      // make the database convert the value twice.
      const unsigned char* text = sqlite3_column_text(statement, column);
      value.bytes = bytesOf(text, sqlite3_column_bytes(statement, column));
      break;
    }
    default:
      break;
  }
  return value;
}

void valueAsString(const ColumnValue& value, bool dateColumn, std::string& out) {
  switch (value.type) {
    case SQLITE_INTEGER:
      formatInteger(value.integer, out);
      return;
    case SQLITE_FLOAT:
      formatShortestReal(value.real, out);
      return;
    case SQLITE_TEXT:
      // A failed date reading leaves out untouched, so text that is no date falls through and is
      // copied as it stands.
      if (dateColumn && normalizeDateText(value.bytes, out)) return;
      break;
    default:
      break;
  }
  if (value.bytes.empty()) {
    out.clear();
    return;
  }
  assignInRoom(out, value.bytes);
}

Status readStringColumn(sqlite3_stmt* statement, int column, bool dateColumn, NullMeans nullMeans,
                        std::string& out) {
  // The bytes in value still belong to the statement, so they are copied into out before anything
  // steps or resets it.
  const ColumnValue value = columnValue(statement, column);
  if (value.type == SQLITE_NULL) {
    if (nullMeans == NullMeans::kEmptyString) {
      out.clear();
      return {};
    }
    return std::unexpected(columnError(statement, column, "NULL cannot be read as a string"));
  }
  valueAsString(value, dateColumn, out);
  return {};
}

Result<int64_t> readIntegerColumn(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_NULL:
      return std::unexpected(columnError(statement, column, "NULL cannot be read as an integer"));
    case SQLITE_FLOAT: {
      // A whole number only: a fractional id would not advance the paging
      // past its own row.
      const double value = sqlite3_column_double(statement, column);
      constexpr double kLimit = 9223372036854775808.0;  // 2^63
      // The upper bound is strict because 2^63 itself does not fit and the largest int64_t has no
      // exact double; -2^63 has one and is allowed. 3.5 fails the trunc test and an infinity fails
      // the range.
      if (std::trunc(value) == value && value >= -kLimit && value < kLimit) {
        return static_cast<int64_t>(value);
      }
      std::string text;
      formatShortestReal(value, text);
      return std::unexpected(columnError(statement, column, text + " is not a 64-bit integer"));
    }
    // TEXT and BLOB both come here and must consist entirely of a decimal integer. SQLite's own
    // conversion would quietly turn "12abc" into 12.
    default: {
      const unsigned char* text = sqlite3_column_text(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      std::string_view view(reinterpret_cast<const char*>(text), size > 0 ? size : 0);
      if (std::optional<int64_t> value = parseDecimalInt64(view)) return *value;
      return std::unexpected(
          columnError(statement, column, "text is not a decimal 64-bit integer"));
    }
  }
}
