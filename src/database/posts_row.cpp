#include "database/posts_row.h"

#include "database/column_reader.h"
#include "database/date_normalize.h"

namespace {

enum Column { kId, kKeyword, kSlug, kImages, kAiTitle, kSnippet, kCreatedAt };

}  // namespace

DateColumns findDateColumns(sqlite3_stmt* statement) {
  DateColumns dates{};
  for (int column = 0; column < kPostsColumnCount; ++column) {
    const char* declared = sqlite3_column_decltype(statement, column);
    dates[column] = declared && isDateTypeName(declared);
  }
  return dates;
}

Status readPostsRow(sqlite3_stmt* statement, const DateColumns& dateColumns,
                    SnippetArticle& article, std::string& imagesText) {
  Result<int64_t> id = readIntegerColumn(statement, kId);
  if (!id) return std::unexpected(id.error());
  article.ID = *id;
  struct StringColumn {
    Column column;
    std::string& target;
    NullMeans nullMeans;
  };
  const StringColumn columns[] = {
      {kKeyword, article.Keyword, NullMeans::kUnreadable},
      {kSlug, article.Slug, NullMeans::kUnreadable},
      {kImages, imagesText, NullMeans::kUnreadable},
      {kAiTitle, article.AITitle, NullMeans::kEmptyString},
      {kSnippet, article.RawSnippet, NullMeans::kUnreadable},
      {kCreatedAt, article.CreatedAt, NullMeans::kUnreadable},
  };
  for (const StringColumn& c : columns) {
    Status read =
        readStringColumn(statement, c.column, dateColumns[c.column], c.nullMeans, c.target);
    if (!read) return read;
  }
  return {};
}
