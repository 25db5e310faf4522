#include "database/raw_rows.h"

#include "database/column_reader.h"

void RawRows::clear() {
  rows_.clear();
  bytes_.clear();
}

Result<int64_t> RawRows::append(sqlite3_stmt* statement) {
  Row row;
  // The id first: it is read as an integer, and a row whose id cannot be
  // read names that column before any other.
  Result<int64_t> id = readIntegerColumn(statement, kIdColumn);
  if (!id) return std::unexpected(id.error());
  row[kIdColumn].type = SQLITE_INTEGER;
  row[kIdColumn].integer = *id;
  const size_t bytesBefore = bytes_.size();
  for (int column = kIdColumn + 1; column < kPostsColumnCount; ++column) {
    const ColumnValue value = columnValue(statement, column);
    if (value.type == SQLITE_NULL && column != kAiTitleColumn) {
      bytes_.resize(bytesBefore);
      return std::unexpected(columnError(statement, column, "NULL cannot be read as a string"));
    }
    Value& kept = row[column];
    kept.type = value.type;
    kept.integer = value.integer;
    kept.real = value.real;
    kept.offset = bytes_.size();
    kept.size = value.bytes.size();
    bytes_.append(value.bytes);
  }
  rows_.push_back(row);
  return *id;
}

void RawRows::removeLast() {
  bytes_.resize(rows_.back()[kIdColumn + 1].offset);
  rows_.pop_back();
}

ColumnValue RawRows::valueOf(const Value& value) const {
  ColumnValue column;
  column.type = value.type;
  column.integer = value.integer;
  column.real = value.real;
  column.bytes = std::string_view(bytes_).substr(value.offset, value.size);
  return column;
}

void RawRows::decode(size_t row, const DateColumns& dateColumns, SnippetArticle& article,
                     std::string& imagesScratch, std::string_view& imagesText) const {
  const Row& values = rows_[row];
  article.ID = values[kIdColumn].integer;
  const auto read = [&](int column, std::string& out) {
    const ColumnValue value = valueOf(values[column]);
    if (value.type == SQLITE_NULL) {
      out.clear();  // only ai_title is kept when NULL
    } else {
      valueAsString(value, dateColumns[column], out);
    }
  };
  read(kKeywordColumn, article.Keyword);
  read(kSlugColumn, article.Slug);
  read(kAiTitleColumn, article.AITitle);
  read(kSnippetColumn, article.RawSnippet);
  read(kCreatedAtColumn, article.CreatedAt);
  // The images text is only decoded, never kept: text that needs no
  // conversion is decoded where it lies.
  const ColumnValue images = valueOf(values[kImagesColumn]);
  if (images.type == SQLITE_TEXT && !dateColumns[kImagesColumn]) {
    imagesText = images.bytes;
  } else {
    valueAsString(images, dateColumns[kImagesColumn], imagesScratch);
    imagesText = imagesScratch;
  }
}
