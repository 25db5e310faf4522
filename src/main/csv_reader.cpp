#include "main/csv_reader.h"

#include <optional>

namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
constexpr std::string_view kStrayQuote = "extraneous or missing \" in quoted-field";
constexpr std::string_view kFieldCount = "wrong number of fields";

// Hands out the input one line at a time, each with its "\n" if it has one;
// "\r\n" is read as "\n", and a "\r" right before the end of the input is
// dropped. Every call counts a line, also the empty one at the end.
class LineSource {
 public:
  explicit LineSource(std::string_view text) : rest_(text) {}

  // nullopt at the end of the input.
  std::optional<std::string> next() {
    ++lineNumber_;
    if (rest_.empty()) return std::nullopt;
    size_t newline = rest_.find('\n');
    std::string line(
        rest_.substr(0, newline == std::string_view::npos ? rest_.size() : newline + 1));
    rest_.remove_prefix(line.size());
    if (newline == std::string_view::npos) {
      if (line.back() == '\r') line.pop_back();
    } else if (line.size() >= 2 && line[line.size() - 2] == '\r') {
      line.erase(line.size() - 2, 1);
    }
    return line;
  }

  int lineNumber() const { return lineNumber_; }

 private:
  std::string_view rest_;
  int lineNumber_ = 0;
};

size_t newlineLength(std::string_view line) { return !line.empty() && line.back() == '\n' ? 1 : 0; }

Error quotingError(int recordLine, int line, size_t column, std::string_view fault) {
  std::string message;
  if (recordLine != line) {
    message = "record on line " + std::to_string(recordLine) + "; ";
  }
  message += "parse error on line " + std::to_string(line) + ", column " + std::to_string(column) +
             ": " + std::string(fault);
  return Error{std::move(message)};
}

struct NumberedRecord {
  CsvRecord fields;
  int line = 0;  // where the record begins
};

// Reads the next record; nullopt inside the result at the end of the input.
Result<std::optional<NumberedRecord>> readRecord(LineSource& source) {
  std::string current;
  for (;;) {
    std::optional<std::string> line = source.next();
    if (!line) return std::optional<NumberedRecord>();
    if (line->size() != newlineLength(*line)) {  // empty lines are skipped
      current = std::move(*line);
      break;
    }
  }

  NumberedRecord record;
  record.line = source.lineNumber();
  const int recordLine = record.line;
  int line = recordLine;
  std::string_view rest = current;
  size_t column = 1;

  for (;;) {
    if (rest.empty() || rest[0] != '"') {
      size_t comma = rest.find(',');
      std::string_view field = comma == std::string_view::npos
                                   ? rest.substr(0, rest.size() - newlineLength(rest))
                                   : rest.substr(0, comma);
      if (size_t quote = field.find('"'); quote != std::string_view::npos) {
        return std::unexpected(quotingError(recordLine, line, column + quote, kBareQuote));
      }
      record.fields.emplace_back(field);
      if (comma == std::string_view::npos) return std::optional(std::move(record));
      rest.remove_prefix(comma + 1);
      column += comma + 1;
      continue;
    }

    // A quoted field, possibly running over several lines.
    std::string field;
    rest.remove_prefix(1);
    column += 1;
    for (;;) {
      size_t quote = rest.find('"');
      if (quote != std::string_view::npos) {
        field.append(rest.substr(0, quote));
        rest.remove_prefix(quote + 1);
        column += quote + 1;
        if (!rest.empty() && rest[0] == '"') {  // "" stands for one quote
          field.push_back('"');
          rest.remove_prefix(1);
          column += 1;
        } else if (!rest.empty() && rest[0] == ',') {
          rest.remove_prefix(1);
          column += 1;
          record.fields.push_back(std::move(field));
          break;
        } else if (rest.size() == newlineLength(rest)) {
          record.fields.push_back(std::move(field));
          return std::optional(std::move(record));
        } else {
          return std::unexpected(quotingError(recordLine, line, column - 1, kStrayQuote));
        }
      } else if (!rest.empty()) {
        // The field goes on past the end of this line.
        field.append(rest);
        column += rest.size();
        std::optional<std::string> more = source.next();
        if (more && !more->empty()) {
          ++line;
          column = 1;
          current = std::move(*more);
          rest = current;
        } else {
          rest = {};
        }
      } else {
        // The input ended before the closing quote.
        return std::unexpected(quotingError(recordLine, line, column, kStrayQuote));
      }
    }
  }
}

}  // namespace

Result<std::vector<CsvRecord>> readCsvRecords(std::string_view text) {
  LineSource source(text);
  std::vector<CsvRecord> records;
  for (;;) {
    Result<std::optional<NumberedRecord>> record = readRecord(source);
    if (!record) return std::unexpected(record.error());
    if (!*record) return records;
    NumberedRecord& next = **record;
    if (!records.empty() && next.fields.size() != records.front().size()) {
      return fail("record on line " + std::to_string(next.line) + ": " + std::string(kFieldCount));
    }
    records.push_back(std::move(next.fields));
  }
}
