/*
 * Turns one row of the posts query into an article in two stages. readPostsRow copies the columns
 * out of the statement, guided by the flags findDateColumns derives from the declared types;
 * decodeJsonColumns then parses the JSON texts without touching the statement. The images text
 * passes between them as a view, so the second stage must run before the statement moves on or the
 * scratch string changes.
 */
#include "database/posts_row.h"

#include "database/column_reader.h"
#include "database/date_normalize.h"
#include "database/snippet_json.h"

namespace {

// The images text is only decoded, never kept, so text that needs no
// conversion is taken where the database holds it.
Status readImagesText(sqlite3_stmt* statement, bool dateColumn, std::string& scratch,
                      std::string_view& text) {
  const int type = sqlite3_column_type(statement, kImagesColumn);
  if (type == SQLITE_TEXT && !dateColumn) {
    // Text is asked for before its size: fetching it may convert the encoding, and the size must
    // be that of the converted bytes.
    const unsigned char* bytes = sqlite3_column_text(statement, kImagesColumn);
    const int size = sqlite3_column_bytes(statement, kImagesColumn);
    text = std::string_view(reinterpret_cast<const char*>(bytes), size > 0 ? size : 0);
    return {};
  }
  Status read =
      readStringColumn(statement, kImagesColumn, dateColumn, NullMeans::kUnreadable, scratch);
  text = scratch;
  return read;
}

}  // namespace

DateColumns findDateColumns(sqlite3_stmt* statement) {
  DateColumns dates{};
  for (int column = 0; column < kPostsColumnCount; ++column) {
    const char* declared = sqlite3_column_decltype(statement, column);
    // The library gives no declared type for an expression; such a column counts as not a date.
    dates[column] = declared && isDateTypeName(declared);
  }
  return dates;
}

Status readPostsRow(sqlite3_stmt* statement, const DateColumns& dateColumns,
                    SnippetArticle& article, std::string& imagesScratch,
                    std::string_view& imagesText) {
  // In column order, so that the first column that cannot be read is the
  // one reported.
  Result<int64_t> id = readIntegerColumn(statement, kIdColumn);
  if (!id) return std::unexpected(id.error());
  article.ID = *id;
  Status read = readStringColumn(statement, kKeywordColumn, dateColumns[kKeywordColumn],
                                 NullMeans::kUnreadable, article.Keyword);
  // Once a read fails, the later ones are skipped and its error is returned; the fields not
  // reached keep what they held before.
  if (read) {
    read = readStringColumn(statement, kSlugColumn, dateColumns[kSlugColumn],
                            NullMeans::kUnreadable, article.Slug);
  }
  if (read) read = readImagesText(statement, dateColumns[kImagesColumn], imagesScratch, imagesText);
  if (read) {
    read = readStringColumn(statement, kAiTitleColumn, dateColumns[kAiTitleColumn],
                            NullMeans::kEmptyString, article.AITitle);
  }
  if (read) {
    read = readStringColumn(statement, kSnippetColumn, dateColumns[kSnippetColumn],
                            NullMeans::kUnreadable, article.RawSnippet);
  }
  if (read) {
    read = readStringColumn(statement, kCreatedAtColumn, dateColumns[kCreatedAtColumn],
                            NullMeans::kUnreadable, article.CreatedAt);
  }
  return read;
}

bool decodeJsonColumns(std::string_view imagesText, SnippetArticle& article) {
  // Parses RawSnippet, so the row must already have been read into the article.
  decodeSnippet(article.RawSnippet, article.Snippet);
  if (article.Snippet.Description.empty()) return false;
  decodeImages(imagesText, article.Images);
  return true;
}
