// The query that pages through the table `posts` by key, and the reading of
// one of its rows into an article.
#pragma once

#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>

#include "base/error.h"
#include "records/article.h"

// Parameter 1 is the last id read, parameter 2 the number of rows wanted.
// The filters leave out rows without images or without a snippet.
inline constexpr char kPostsQuery[] =
    "SELECT id, keyword, slug, images, ai_title, snippet, created_at "
    "FROM posts "
    "WHERE id > ? "
    "AND images IS NOT NULL AND images != '' AND images != '[]' "
    "AND snippet IS NOT NULL AND TRIM(snippet) != '' "
    "ORDER BY id ASC "
    "LIMIT ?";

inline constexpr int kPostsColumnCount = 7;

// The query's columns, in the order it selects them.
enum PostsColumn {
  kIdColumn,
  kKeywordColumn,
  kSlugColumn,
  kImagesColumn,
  kAiTitleColumn,
  kSnippetColumn,
  kCreatedAtColumn
};

// Which result columns are declared DATE, DATETIME or TIMESTAMP.
using DateColumns = std::array<bool, kPostsColumnCount>;
DateColumns findDateColumns(sqlite3_stmt* statement);

// Reads the seven columns of the current row: ID, Keyword, Slug, AITitle,
// RawSnippet and CreatedAt into article, and sets imagesText to the images
// column's text: the database's own bytes when they are its text as they
// stand (valid until the statement moves on), else a reading held in
// imagesScratch. The JSON columns are not decoded here. The error names
// the column.
Status readPostsRow(sqlite3_stmt* statement, const DateColumns& dateColumns,
                    SnippetArticle& article, std::string& imagesScratch,
                    std::string_view& imagesText);

// Decodes the snippet of a row read into article and, when it has
// paragraphs, the images from imagesText. Returns false for a row without
// paragraphs, which is dropped: its images are then left as they were.
bool decodeJsonColumns(std::string_view imagesText, SnippetArticle& article);
