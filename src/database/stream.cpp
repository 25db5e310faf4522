#include "database/stream.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "base/interrupt.h"
#include "base/platform.h"
#include "base/project_path.h"
#include "base/seams.h"
#include "database/column_reader.h"
#include "database/data_folder.h"
#include "database/lock_wait.h"
#include "database/posts_row.h"
#include "database/read_ahead_vfs.h"
#include "database/row_decoders.h"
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

// What one run of the stream owns besides its handles, kept from file to
// file: nothing about the files themselves.
struct StreamRun {
  LockWait lockWait;
  ReadAheadScratch readAhead;
};

// The run ends without reading on. Whoever stopped it knows why, so the
// text is never shown.
std::unexpected<Error> interrupted() { return fail("interrupted"); }

// Whether a failed statement failed because the database is in WAL mode and
// its -wal and -shm files are missing: a reader needs both, and cannot
// create them in a folder it may not write.
bool lacksWalFiles(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  if (code != SQLITE_READONLY_DIRECTORY && (code & 0xFF) != SQLITE_CANTOPEN) return false;
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return false;
  }
  // Bytes 18 and 19 of the header, the versions a writer and a reader need,
  // are 2 in WAL mode.
  unsigned char header[20];
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
      std::memcmp(header, "SQLite format 3", 16) != 0 || (header[18] != 2 && header[19] != 2)) {
    return false;
  }
  sqlite3_vfs* vfs = nullptr;
  const char* name = sqlite3_db_filename(db, "main");
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK ||
      vfs == nullptr || name == nullptr) {
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = std::string(name) + suffix;
    int exists = 1;
    if (vfs->xAccess(vfs, companion.c_str(), SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK &&
        !exists) {
      return true;
    }
  }
  return false;
}

// "error querying database: <dbPath>: <the library's message>". A failure
// while a stop is asked for (a lock wait cut short) is that stop.
std::unexpected<Error> queryError(sqlite3* db, const std::string& dbPath) {
  if (interrupt::requested()) return interrupted();
  std::string message = sqlite3_errmsg(db);
  if (lacksWalFiles(db)) {
    message +=
        " (a database in WAL mode can be read only with its -wal and -shm files, which cannot "
        "be created in its folder: make the folder writable, or leave both files beside the "
        "database)";
  }
  return std::unexpected(
      wrapError("error querying database", wrapError(dbPath, Error{std::move(message)})));
}

std::unexpected<Error> scanError(const std::string& dbPath, const Error& reason) {
  return std::unexpected(wrapError("error scanning row", wrapError(dbPath, reason)));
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

// Rows decoded on the stream's own thread as they are read, each put into
// the queue before the next is read.
class InlineDecoding {
 public:
  InlineDecoding(ArticleQueue& out, ArticlePool* pool)
      : out_(out), pool_(pool), article_(takeArticle(pool)) {}

  // `database` is the file's place among the data folder's databases.
  void startFile(const DateColumns& dateColumns, uint32_t database) {
    dateColumns_ = dateColumns;
    database_ = database;
  }

  // Reads the current row; returns its id.
  Result<int64_t> read(sqlite3_stmt* statement) {
    prefetchArticleListRoom(article_);
    Status read = readPostsRow(statement, dateColumns_, article_, imagesScratch_, imagesText_);
    if (!read) return std::unexpected(read.error());
    return article_.ID;
  }
  // The row just read is not to be delivered.
  void unread() {}

  // Delivers the row just read unless it is dropped. False once the
  // consumer has closed the queue.
  template <class BeforeWaiting>
  Result<bool> pass(const BeforeWaiting& beforeWaiting) {
    if (!decodeJsonColumns(imagesText_, article_)) return true;
    article_.Database = database_;
    if (!out_.put(std::move(article_), beforeWaiting)) return false;
    // Every field is overwritten for each row, so one article is filled
    // again and again until it is delivered.
    article_ = takeArticle(pool_);
    prefetchArticleRoom(article_);
    return true;
  }

  template <class BeforeWaiting>
  Result<bool> beforeQuery(const BeforeWaiting&) {
    return true;
  }
  Result<bool> finish() { return true; }

 private:
  ArticleQueue& out_;
  ArticlePool* const pool_;
  SnippetArticle article_;
  DateColumns dateColumns_{};
  uint32_t database_ = 0;
  std::string imagesScratch_;
  std::string_view imagesText_;
};

// Rows copied as they are read and decoded by the decoders, delivered in
// the order they were read. The queue is still put to on the stream's own
// thread, so waiting for room there releases the statement as before;
// what is read ahead besides the queue's room is the decoders' batches.
class ParallelDecoding {
 public:
  ParallelDecoding(ArticleQueue& out, RowDecoders& decoders)
      : out_(out), decoders_(decoders), current_(decoders.emptyBatch()) {}

  // `database` is the file's place among the data folder's databases.
  void startFile(const DateColumns& dateColumns, uint32_t database) {
    dateColumns_ = dateColumns;
    database_ = database;
  }

  Result<int64_t> read(sqlite3_stmt* statement) {
    if (current_->rows.empty()) {
      current_->dateColumns = dateColumns_;
      current_->database = database_;
    }
    return current_->rows.append(statement);
  }
  void unread() { current_->rows.removeLast(); }

  template <class BeforeWaiting>
  Result<bool> pass(const BeforeWaiting& beforeWaiting) {
    if (!current_->full()) return deliverDecoded(beforeWaiting);
    return handOverAndDeliver(beforeWaiting);
  }

  // Every row read is delivered before the next query, as when rows are
  // decoded one by one: a query that meets a writer's lock holds no row
  // back, a query after a wait for room finds what a writer committed
  // meanwhile, and a batch holds rows of one file only. Reading runs ahead
  // within a query's rows.
  template <class BeforeWaiting>
  Result<bool> beforeQuery(const BeforeWaiting& beforeWaiting) {
    return deliverAll(beforeWaiting);
  }

  // Delivers every row read, waiting for room as needed.
  template <class BeforeWaiting>
  Result<bool> deliverAll(const BeforeWaiting& beforeWaiting) {
    handOver();
    while (RowBatch* batch = decoders_.takeDecoded(/*wait=*/true)) {
      Result<bool> more = deliver(batch, beforeWaiting);
      if (current_ == nullptr) current_ = decoders_.emptyBatch();
      if (!more || !*more) return more;
    }
    return true;
  }

  // The same once no database is open any more: waiting for room then
  // holds nothing up. After a batch that failed to decode, nothing: the
  // rows after it come later than its failure.
  Result<bool> finish() {
    if (failed_) return true;
    return deliverAll([] { seams::reached("stream-waiting"); });
  }

 private:
  void handOver() {
    if (current_ == nullptr || current_->rows.empty()) return;
    decoders_.handOver(current_);
    current_ = decoders_.emptyBatch();
  }

  template <class BeforeWaiting>
  Result<bool> handOverAndDeliver(const BeforeWaiting& beforeWaiting) {
    handOver();
    return deliverDecoded(beforeWaiting);
  }

  // Delivers the batches decoded at the front of the order. When no batch
  // is left to fill, waits for the earliest, so that there is one after.
  template <class BeforeWaiting>
  Result<bool> deliverDecoded(const BeforeWaiting& beforeWaiting) {
    while (RowBatch* batch = decoders_.takeDecoded(/*wait=*/current_ == nullptr)) {
      Result<bool> more = deliver(batch, beforeWaiting);
      if (current_ == nullptr) current_ = decoders_.emptyBatch();
      if (!more || !*more) return more;
    }
    return true;
  }

  template <class BeforeWaiting>
  Result<bool> deliver(RowBatch* batch, const BeforeWaiting& beforeWaiting) {
    Result<bool> more = true;
    for (SnippetArticle& article : batch->articles) {
      article.Database = batch->database;
      if (!out_.put(std::move(article), beforeWaiting)) {
        more = false;
        break;
      }
    }
    if (*more && batch->failure) {
      failed_ = true;
      more = std::unexpected(*batch->failure);
    }
    decoders_.giveBack(batch);
    return more;
  }

  ArticleQueue& out_;
  RowDecoders& decoders_;
  RowBatch* current_;  // being filled; set between calls
  DateColumns dateColumns_{};
  uint32_t database_ = 0;
  bool failed_ = false;
};

// Streams one database file. Returns false when the consumer has closed the
// queue and nothing more can be delivered.
template <class Decoding>
Result<bool> streamDatabase(const std::string& dbPath, uint32_t database, int64_t firstId,
                            int64_t batchSize, Decoding& decoding, StreamRun& run) {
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
  if (rc != SQLITE_OK) return queryError(db.get(), dbPath);
  // Before the first statement: a writer's lock is waited out everywhere.
  run.lockWait.install(db.get());
  // The stream itself only reads: no statement on this handle may change
  // the database. Recovering a hot journal is the library's own work and
  // still happens.
  rc = sqlite3_exec(db.get(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return queryError(db.get(), dbPath);
  // Rows are read once, front to back, so a small page cache serves: the
  // inner pages every query descends through stay in it, and a buffer used
  // again soon is still in the processor's cache when the next page is
  // read into it. 256 KiB.
  rc = sqlite3_exec(db.get(), "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return queryError(db.get(), dbPath);

  sqlite3_stmt* rawStatement = nullptr;
  rc = sqlite3_prepare_v3(db.get(), kPostsQuery, sizeof kPostsQuery, SQLITE_PREPARE_PERSISTENT,
                          &rawStatement, nullptr);
  StatementHandle statement(rawStatement);  // finalised before the handle closes
  if (rc != SQLITE_OK) return queryError(db.get(), dbPath);
  decoding.startFile(findDateColumns(statement.get()), database);

  // Ids from 1 on are read: the query asks for those above the last one.
  int64_t lastID = firstId > 1 ? firstId - 1 : 0;
  // Set when the statement was reset to wait for room in the queue.
  bool released = false;
  // A full queue may wait for a whole site's export. Meanwhile the stream
  // holds no read transaction, so that a writer can commit: the statement
  // is reset, and reading resumes with a query after the last id read.
  // Then, the file is read on, so that rows not cached any more (a large
  // export pushes them out) do not make the run wait between two sites.
  const auto beforeWaiting = [&] {
    sqlite3_reset(statement.get());
    released = true;
    seams::reached("stream-waiting");
    readAheadWhileIdle(db.get(), run.readAhead);
  };
  for (;;) {
    if (interrupt::requested()) return interrupted();
    if (Result<bool> more = decoding.beforeQuery(beforeWaiting); !more || !*more) return more;
    // One statement, run again per batch with new bindings. Paging is by
    // key, so every row is read once and a file ends with an empty batch.
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, lastID);
    sqlite3_bind_int64(statement.get(), 2, batchSize);
    released = false;
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return queryError(db.get(), dbPath);

    const int64_t batchStart = lastID;
    bool firstRow = true;
    do {
      if (interrupt::requested()) return interrupted();
      Result<int64_t> id = decoding.read(statement.get());
      if (!id) return scanError(dbPath, id.error());
      // Ids that do not ascend as integers (text in a column without
      // integer affinity) would bring the same rows back in every batch.
      if (firstRow ? *id <= batchStart : *id < lastID) {
        decoding.unread();
        return scanError(dbPath, columnError(statement.get(), 0,
                                             std::to_string(*id) + " does not follow " +
                                                 std::to_string(lastID) + " in ascending order"));
      }
      firstRow = false;
      lastID = *id;  // also for a row dropped when it is decoded
      Result<bool> more = decoding.pass(beforeWaiting);
      if (!more || !*more) return more;
      // Reset while waiting: the batch goes on with a new query.
      if (released) break;
      rc = sqlite3_step(statement.get());
    } while (rc == SQLITE_ROW);
    // An error after the first row ends the batch as if the rows had run
    // out; the next batch resumes after the last row read and reports a
    // fault that persists there.
  }
}

// The files in order, each closed before the next is opened. On a failure
// the rows read before it are delivered first, unless the run is stopped.
template <class Decoding>
Status streamFiles(const std::string& absPath, const std::vector<std::string>& names, size_t first,
                   int64_t firstId, int64_t batchSize, Decoding& decoding, StreamRun& run) {
  for (size_t i = first; i < names.size(); ++i) {
    Result<bool> more = streamDatabase(joinPath({absPath, names[i]}), static_cast<uint32_t>(i),
                                       i == first ? firstId : 1, batchSize, decoding, run);
    if (!more) {
      if (!interrupt::requested()) {
        // A failure in decoding the earlier rows came first.
        if (Result<bool> delivered = decoding.finish(); !delivered) {
          return std::unexpected(delivered.error());
        }
      }
      return std::unexpected(more.error());
    }
    if (!*more) return {};
  }
  if (Result<bool> delivered = decoding.finish(); !delivered) {
    return std::unexpected(delivered.error());
  }
  return {};
}

// Decoders pay where a processor is left for them beside the stream's own
// thread and the export's: the stream's thread then only steps the query
// and copies the rows. A few are enough to keep up with it.
constexpr int kMostDecoders = 3;

int decodersForThisMachine() {
  const int processors = static_cast<int>(platform::usableProcessorCount());
  return processors <= 2 ? 0 : std::min(processors - 2, kMostDecoders);
}

Status streamAll(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                 ArticlePool* pool, const StreamStart& start, int decoderCount) {
  StreamRun run;
  const std::string absPath = projectPath({dataFolder});
  Result<std::vector<std::string>> names = listDatabaseFiles(absPath);
  if (!names) {
    return std::unexpected(wrapError("error reading data folder " + absPath, names.error()));
  }
  size_t first = 0;
  if (!start.database.empty()) {
    while (first < names->size() && (*names)[first] != start.database) ++first;
    if (first == names->size()) {
      return fail("database " + joinPath({absPath, start.database}) + " is not in the data folder");
    }
  }
  if (decoderCount < 0) decoderCount = decodersForThisMachine();
  if (decoderCount > 0 && first < names->size() && batchSize > 0) {
    RowDecoders decoders(decoderCount, pool);
    if (decoders.threadCount() > 0) {
      ParallelDecoding decoding(out, decoders);
      return streamFiles(absPath, *names, first, start.firstId, batchSize, decoding, run);
    }
  }
  InlineDecoding decoding(out, pool);
  return streamFiles(absPath, *names, first, start.firstId, batchSize, decoding, run);
}

}  // namespace

void streamSnippetArticles(const std::string& dataFolder, int64_t batchSize, ArticleQueue& out,
                           ResultChannel& errChan, ArticlePool* pool, const StreamStart& start,
                           int decoderCount) {
  Status result;
  try {
    result = streamAll(dataFolder, batchSize, out, pool, start, decoderCount);
  } catch (const std::exception& e) {
    // Out of memory: still place a result, so the consumer is not left waiting.
    result = fail(e.what());
  }
  errChan.put(std::move(result));
  out.close();
}
