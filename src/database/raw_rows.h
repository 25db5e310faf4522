// Rows of the posts query as the database hands them over, copied out of
// the statement so that another thread can decode them while the statement
// moves on. Copying a row costs a fraction of decoding it.
//
// Whether a row can be read at all is decided where it is copied, on the
// thread that steps the statement, so that the first row that cannot be
// read is found in stream order and reported as the statement names it.
// Decoding a copied row cannot fail.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "database/column_reader.h"
#include "database/posts_row.h"
#include "records/article.h"

class RawRows {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // The bytes of text and blobs held.
  size_t byteCount() const { return bytes_.size(); }

  // Forgets the rows and keeps the room they took.
  void clear();

  // Copies the current row of the posts query and returns its id. A row
  // that cannot be read is not kept, and the error names the column as
  // readPostsRow's does.
  Result<int64_t> append(sqlite3_stmt* statement);
  // Forgets the row appended last.
  void removeLast();

  // Fills the article's ID, Keyword, Slug, AITitle, RawSnippet and CreatedAt
  // from row `row` and sets imagesText to its images column, as readPostsRow
  // does from a statement; imagesText lies in these rows or in
  // imagesScratch.
  void decode(size_t row, const DateColumns& dateColumns, SnippetArticle& article,
              std::string& imagesScratch, std::string_view& imagesText) const;

 private:
  // A value without its bytes, which lie at `offset` in bytes_.
  struct Value {
    int type = SQLITE_NULL;
    int64_t integer = 0;
    double real = 0;
    size_t offset = 0;
    size_t size = 0;
  };
  using Row = std::array<Value, kPostsColumnCount>;

  ColumnValue valueOf(const Value& value) const;

  std::vector<Row> rows_;
  std::string bytes_;
};
