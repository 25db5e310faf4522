#include "database/stream.h"

#include <sqlite3.h>

#include <exception>
#include <memory>
#include <vector>

#include "base/project_path.h"
#include "database/column_reader.h"
#include "database/data_folder.h"
#include "database/posts_row.h"
#include "database/read_ahead_vfs.h"
#include "database/snippet_json.h"
#include "records/article_prefetch.h"

namespace {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

std::unexpected<Error> queryError(sqlite3* db) {
  return std::unexpected(wrapError("error querying database", Error{sqlite3_errmsg(db)}));
}

std::unexpected<Error> scanError(const Error& reason) {
  return std::unexpected(wrapError("error scanning row", reason));
}

// The library reads names starting with "file:" as URIs; a path is only
// ever a path.
std::string plainFileName(const std::string& path) {
  if (path.starts_with("file:")) return "./" + path;
  return path;
}

// An article to fill: a used one from the pool when there is a pool.
SnippetArticle takeArticle(ArticlePool* pool) {
  return pool != nullptr ? pool->take() : SnippetArticle();
}

// Streams one database file. Returns false when the consumer has closed the
// queue and nothing more can be delivered.
Result<bool> streamDatabase(const std::string& dbPath, int64_t batchSize, ArticleQueue& out,
                            ArticlePool* pool) {
  // Opened read-write, so that the library can roll back a transaction that
  // a crashed writer left in a hot journal and the committed rows can be
  // read; a file the process may not write is opened read-only by the
  // library all the same. Never created: a missing file is an error.
  sqlite3* rawDb = nullptr;
  int rc = sqlite3_open_v2(plainFileName(dbPath).c_str(), &rawDb,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, readAheadVfsName());
  DatabaseHandle db(rawDb);
  if (!db) {
    return std::unexpected(
        wrapError("error opening database " + dbPath, Error{sqlite3_errstr(rc)}));
  }
  // A file that cannot be opened counts as a failed query, like a file that
  // is no database or lacks the table: the handle exists, its file does not.
  if (rc != SQLITE_OK) return queryError(db.get());
  // The stream itself only reads: no statement on this handle may change
  // the database. Recovering a hot journal is the library's own work and
  // still happens.
  rc = sqlite3_exec(db.get(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return queryError(db.get());

  sqlite3_stmt* rawStatement = nullptr;
  rc = sqlite3_prepare_v3(db.get(), kPostsQuery, sizeof kPostsQuery, SQLITE_PREPARE_PERSISTENT,
                          &rawStatement, nullptr);
  StatementHandle statement(rawStatement);  // finalised before the handle closes
  if (rc != SQLITE_OK) return queryError(db.get());
  const DateColumns dateColumns = findDateColumns(statement.get());

  std::string imagesScratch;
  std::string_view imagesText;
  int64_t lastID = 0;
  // Every field is overwritten for each row, so one article is filled again
  // and again until it is delivered.
  SnippetArticle article = takeArticle(pool);
  for (;;) {
    // One statement, run again per batch with new bindings. Paging is by
    // key, so every row is read once and a file ends with an empty batch.
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, lastID);
    sqlite3_bind_int64(statement.get(), 2, batchSize);
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return queryError(db.get());

    const int64_t batchStart = lastID;
    bool firstRow = true;
    do {
      prefetchArticleListRoom(article);
      if (Status read =
              readPostsRow(statement.get(), dateColumns, article, imagesScratch, imagesText);
          !read) {
        return scanError(read.error());
      }
      // Ids that do not ascend as integers (text in a column without
      // integer affinity) would bring the same rows back in every batch.
      if (firstRow ? article.ID <= batchStart : article.ID < lastID) {
        return scanError(columnError(statement.get(), 0,
                                     std::to_string(article.ID) + " does not follow " +
                                         std::to_string(lastID) + " in ascending order"));
      }
      firstRow = false;
      lastID = article.ID;  // also for a row dropped below
      decodeSnippet(article.RawSnippet, article.Snippet);
      if (!article.Snippet.Description.empty()) {
        decodeImages(imagesText, article.Images);
        // Before waiting for room, the file is read on, so that rows not
        // cached any more (a large export pushes them out) do not make the
        // run wait between two sites.
        if (!out.put(std::move(article), [&] { readAheadWhileIdle(db.get()); })) return false;
        article = takeArticle(pool);
        prefetchArticleRoom(article);
      }
      rc = sqlite3_step(statement.get());
    } while (rc == SQLITE_ROW);
    // An error after the first row ends the batch as if the rows had run
    // out; the next batch resumes after the last row read and reports a
    // fault that persists there.
  }
}

Status streamAll(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                 ArticlePool* pool) {
  const std::string absPath = projectPath({dataFolder});
  Result<std::vector<std::string>> names = listDatabaseFiles(absPath);
  if (!names) {
    return std::unexpected(wrapError("error reading data folder " + absPath, names.error()));
  }
  for (const std::string& name : *names) {
    Result<bool> more = streamDatabase(joinPath({absPath, name}), batchSize, out, pool);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
  }
  return {};
}

}  // namespace

void streamSnippetArticles(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                           ResultChannel& errChan, ArticlePool* pool) {
  Status result;
  try {
    result = streamAll(dataFolder, batchSize, out, pool);
  } catch (const std::exception& e) {
    // Out of memory: still place a result, so the consumer is not left waiting.
    result = fail(e.what());
  }
  errChan.put(std::move(result));
  out.close();
}
