#include "database/read_ahead_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/project.h"

namespace {

using testing_support::TempDir;

// Row i's text: a length from 1 byte to about 20 KiB, so rows end on every
// kind of page and block boundary, and bytes that tell rows apart.
std::string rowText(int i, char salt = 'a', size_t maxLength = 20000) {
  const size_t length = 1 + (static_cast<size_t>(i) * 7919) % maxLength;
  std::string text(length, ' ');
  for (size_t k = 0; k < length; ++k) {
    text[k] = static_cast<char>(salt + (i + k) % 23);
  }
  return text;
}

class Connection {
 public:
  Connection(const std::string& path, const char* vfs) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
              SQLITE_OK);
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
  }

  sqlite3* handle() const { return db_; }

  // The body of every row from `fromId` on, in id order; `betweenRows` runs
  // after each row is read.
  std::vector<std::string> bodies(int fromId = 0,
                                  const std::function<void()>& betweenRows = nullptr) {
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT body FROM t WHERE id >= ? ORDER BY id", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(statement, 1, fromId);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      out.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      if (betweenRows) betweenRows();
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

constexpr int kRows = 600;

void fill(Connection& writer, int rows = kRows, size_t maxLength = 20000) {
  writer.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)");
  writer.exec("BEGIN");
  for (int i = 0; i < rows; ++i) {
    writer.exec("INSERT INTO t VALUES (" + std::to_string(i) + ",'" + rowText(i, 'a', maxLength) +
                "')");
  }
  writer.exec("COMMIT");
}

TEST(ReadAheadVfsTest, ReadsEveryRowExactly) {
  TempDir dir;
  const std::string path = (dir.path() / "t.db").string();
  {
    Connection writer(path, nullptr);
    fill(writer);
  }
  ASSERT_NE(readAheadVfsName(), nullptr);
  Connection reader(path, readAheadVfsName());
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<std::string> bodies = reader.bodies();
    ASSERT_EQ(bodies.size(), static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(bodies[i], rowText(i)) << "row " << i;
  }
}

TEST(ReadAheadVfsTest, ReadingAheadWhileTheReaderWaitsChangesNoRow) {
  // A reader that waits after every row, as the stream does on a full
  // queue: the file is read ahead each time, up to its end (it is smaller
  // than what one wait reads ahead), and every row still reads exactly.
  // A handle opened without the layer is left alone.
  TempDir dir;
  const std::string path = (dir.path() / "t.db").string();
  {
    Connection writer(path, nullptr);
    fill(writer);
  }
  for (const char* vfs : {readAheadVfsName(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(vfs ? vfs : "default layer");
    Connection reader(path, vfs);
    ReadAheadScratch scratch;
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<std::string> bodies =
          reader.bodies(pass * 300, [&] { readAheadWhileIdle(reader.handle(), scratch); });
      ASSERT_EQ(bodies.size(), static_cast<size_t>(kRows - pass * 300));
      for (size_t i = 0; i < bodies.size(); ++i) {
        ASSERT_EQ(bodies[i], rowText(static_cast<int>(i) + pass * 300)) << "row " << i;
      }
    }
  }
}

TEST(ReadAheadVfsTest, ReadsChangesMadeBetweenItsTransactions) {
  // Short rows, changed to rows of the same lengths: the pages that hold
  // them are rewritten where they are, in a file larger than a block.
  constexpr int kShortRows = 8000;
  constexpr size_t kShortLength = 300;
  for (const char* journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journal);
    TempDir dir;
    const std::string path = (dir.path() / "t.db").string();
    Connection writer(path, nullptr);
    writer.exec(std::string("PRAGMA journal_mode=") + journal);
    fill(writer, kShortRows, kShortLength);
    writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Connection reader(path, readAheadVfsName());
    // Read the tail, so that the block held covers it; then change it and
    // read it again.
    const int tail = kShortRows - 200;
    ASSERT_EQ(reader.bodies(tail).size(), 200u);
    writer.exec("BEGIN");
    for (int i = tail; i < kShortRows; ++i) {
      writer.exec("UPDATE t SET body='" + rowText(i, 'A', kShortLength) +
                  "' WHERE id=" + std::to_string(i));
    }
    writer.exec("COMMIT");
    writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::vector<std::string> after = reader.bodies(tail);
    ASSERT_EQ(after.size(), 200u);
    for (int i = tail; i < kShortRows; ++i) {
      ASSERT_EQ(after[i - tail], rowText(i, 'A', kShortLength)) << "row " << i;
    }
  }
}

// A file opened through the layer itself, as the library opens a database.
class LayerFile {
 public:
  explicit LayerFile(const std::string& path)
      : vfs_(sqlite3_vfs_find(readAheadVfsName())),
        storage_(static_cast<size_t>(vfs_->szOsFile)),
        name_(path + std::string(4, '\0')) {  // names end in several NULs
    file_ = reinterpret_cast<sqlite3_file*>(storage_.data());
    int outFlags = 0;
    opened_ = vfs_->xOpen(vfs_, name_.c_str(), file_, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY,
                          &outFlags) == SQLITE_OK;
  }
  ~LayerFile() {
    if (file_->pMethods != nullptr) file_->pMethods->xClose(file_);
  }
  LayerFile(const LayerFile&) = delete;
  LayerFile& operator=(const LayerFile&) = delete;

  bool opened() const { return opened_; }
  std::string read(int amount, sqlite3_int64 offset, int expectedCode = SQLITE_OK) {
    std::string out(static_cast<size_t>(amount), 'x');
    EXPECT_EQ(file_->pMethods->xRead(file_, out.data(), amount, offset), expectedCode);
    return out;
  }
  void lockAndUnlock() {
    EXPECT_EQ(file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED), SQLITE_OK);
    EXPECT_EQ(file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE), SQLITE_OK);
  }

 private:
  sqlite3_vfs* vfs_;
  std::vector<char> storage_;  // the layer's file, with the real one after it
  std::string name_;
  sqlite3_file* file_ = nullptr;
  bool opened_ = false;
};

TEST(ReadAheadVfsTest, ALockChangeDropsWhatWasReadAhead) {
  TempDir dir;
  const std::string path = (dir.path() / "plain.bin").string();
  std::ofstream(path) << std::string(1 << 20, 'o');
  LayerFile file(path);
  ASSERT_TRUE(file.opened());
  // Reading on from page to page fills a block that covers the next pages.
  EXPECT_EQ(file.read(4096, 0), std::string(4096, 'o'));
  EXPECT_EQ(file.read(4096, 4096), std::string(4096, 'o'));
  EXPECT_EQ(file.read(4096, 8192), std::string(4096, 'o'));

  // Another process changes the file while this one holds no lock.
  const std::string changed(4096, 'N');
  {
    std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(other.is_open());
    other.seekp(12288);
    ASSERT_TRUE(other.write(changed.data(), static_cast<std::streamsize>(changed.size())));
  }

  // The next transaction starts with a lock; what it reads is the file's.
  file.lockAndUnlock();
  EXPECT_EQ(file.read(4096, 12288), changed);
  EXPECT_EQ(file.read(100, 16384), std::string(100, 'o'));
  // A read past the end is answered by the file: short, zero filled.
  EXPECT_EQ(file.read(4096, (1 << 20) - 4000, SQLITE_IOERR_SHORT_READ),
            std::string(4000, 'o') + std::string(96, '\0'));
}

}  // namespace
