// Databases that another program holds or changes while the stream reads
// them: the run ends with the stream's fatal line after the sites already
// built, or reads on from the file it opened; it never hangs or crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database/lock_wait.h"
#include "e2e/cli_expect.h"
#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Another process's writer on a database of the project: the test's own
// connection, which the program cannot tell from a scraper's.
class Writer {
 public:
  explicit Writer(const Project& project, const std::string& file) {
    EXPECT_EQ(sqlite3_open(project.path("data/" + file).c_str(), &db_), SQLITE_OK);
  }
  ~Writer() { sqlite3_close(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  int exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A row of posts as Project::addArticles writes it.
std::string insertArticle(int id) {
  const std::string n = std::to_string(id);
  return "INSERT INTO posts VALUES (" + n + ", 'keyword " + n + "', 'article-" + n +
         "', '[{\"image_url\":\"u\"}]', 'Title " + n +
         "', '{\"description\":[\"p\"]}', "
         "'2024-03-05');";
}

// A site written to the end: its index and a closed sitemap are there.
void expectCompleteSite(const Project& project, int site) {
  const std::string folder = "export/site-" + std::to_string(site) + "/";
  EXPECT_TRUE(project.exists(folder + "index.html")) << folder;
  EXPECT_TRUE(project.read(folder + "sitemap.xml").ends_with("</urlset>")) << folder;
}

TEST(FaultDatabaseTest, DatabaseLockedByAnotherWriterIsFatalAfterTheSitesBefore) {
  Project project;
  Layout layout{.splitSize = 5, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 5);
  project.addArticles("b.db", 6, 3);

  // Held for longer than the stream waits.
  auto writer = std::make_unique<Writer>(project, "b.db");
  ASSERT_EQ(writer->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
  const auto start = steady_clock::now();
  auto locked = fault::run(project);
  const auto took = steady_clock::now() - start;
  writer.reset();

  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.out, fault::runHeader(layout) + fault::siteLine(1, 5) + fault::completedLine(1));
  cli_expect::fatalLine(locked.err, "Error streaming articles: error querying database: " +
                                        project.path("data/b.db").string() +
                                        ": database is locked");
  EXPECT_GE(took, kLockWaitBound);
  expectCompleteSite(project, 1);
  EXPECT_FALSE(project.exists("export/site-2"));

  // Once the lock is gone the same project exports in full.
  auto unlocked = fault::run(project);
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  EXPECT_EQ(unlocked.out, fault::runHeader(layout) + fault::siteLine(1, 5) +
                              fault::completedLine(1) + fault::siteLine(2, 3) +
                              fault::completedLine(2) + fault::closing(8));
}

// A writer that dies in the middle of a transaction, after part of it has
// reached the database file, leaves a hot journal beside it.
void crashWriterMidTransaction(const std::string& dbPath) {
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) _exit(10);
    // A small cache spills the changed pages into the file before commit.
    const char* work =
        "PRAGMA cache_size = 10;"
        "BEGIN;"
        "UPDATE posts SET ai_title = 'uncommitted', snippet = "
        "  '{\"description\": [\"uncommitted\"]}';"
        "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
        "INSERT INTO posts SELECT i, 'k', 'uncommitted-' || i, '[{\"image_url\": \"u\"}]', "
        "  'uncommitted', '{\"description\": [\"' || hex(randomblob(500)) || '\"]}', "
        "  '2024-03-05' FROM n;";
    if (sqlite3_exec(db, work, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(11);
    raise(SIGKILL);
    _exit(12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "writer exited with " << WEXITSTATUS(status);
}

TEST(FaultDatabaseTest, HotJournalOfACrashedWriterIsRolledBackAndTheCommittedRowsStream) {
  Project project;
  Layout layout{.splitSize = 5, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 3);
  project.addArticles("b.db", 4, 4);
  const std::string dbPath = project.path("data/a.db").string();
  crashWriterMidTransaction(dbPath);

  // The fixture holds what a crash leaves: a journal, and a file that a
  // reader without write access cannot use until the journal is rolled back.
  ASSERT_GT(fs::file_size(dbPath + "-journal"), 0u);
  {
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(reader, "SELECT count(*) FROM posts", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc & 0xFF, SQLITE_READONLY) << sqlite3_errmsg(reader);
    sqlite3_close(reader);
  }

  auto result = fault::run(project);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, fault::runHeader(layout) + fault::siteLine(1, 5) + fault::completedLine(1) +
                            fault::siteLine(2, 2) + fault::completedLine(2) + fault::closing(7));
  for (int id = 1; id <= 7; ++id) {
    const std::string site = id <= 5 ? "site-1" : "site-2";
    EXPECT_EQ(project.read("export/" + site + "/article-" + std::to_string(id) + ".html"),
              fault::pageOf(id))
        << id;
  }
  EXPECT_FALSE(project.exists("export/site-1/uncommitted-1000.html"));

  // The journal was rolled back: the file holds the committed rows alone.
  EXPECT_FALSE(fs::exists(dbPath + "-journal"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(ai_title = 'uncommitted') FROM posts", -1,
                               &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 3);
  EXPECT_EQ(sqlite3_column_int(count, 1), 0);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST(FaultDatabaseTest, StreamNeitherCreatesNorChangesDatabases) {
  // A database name that vanishes between listing and opening is not made
  // anew, and a database that is read comes out byte for byte the same.
  Project project;
  Layout layout{.splitSize = 5, .mappings = 1};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 2);
  const std::string before = project.read("data/a.db");
  fs::create_symlink("gone.db", project.path("data/b.db"));

  auto result = fault::run(project);
  EXPECT_EQ(result.status, 1);
  cli_expect::fatalLineStartingWith(result.err,
                                    "Error streaming articles: error querying database: ");
  EXPECT_FALSE(fs::exists(project.path("data/gone.db")));
  EXPECT_EQ(project.read("data/a.db"), before);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(project.path("data")), {}).size(), 2u);
}

TEST(FaultDatabaseTest, DatabaseChangedWhileStreaming) {
  // One site per article and a one-article queue; the program's output is
  // held back in a one-page pipe, so that its main thread stalls after some
  // dozens of sites while the stream waits in the middle of the file. Then
  // the file is changed, and the output released.
  const int kArticles = 500;
  struct Case {
    const char* label;
    std::function<void(const Project&)> change;
    bool completes;  // reads on from the file it opened
  };
  const std::vector<Case> cases = {
      {"overwritten in place",
       [](const Project& p) {
         std::ofstream out(p.path("data/a.db"), std::ios::binary | std::ios::in);
         out << std::string(8192, 'x');
       },
       false},
      {"truncated", [](const Project& p) { fs::resize_file(p.path("data/a.db"), 0); }, false},
      {"deleted", [](const Project& p) { fs::remove(p.path("data/a.db")); }, true},
      {"replaced by another file",
       [](const Project& p) {
         p.addArticles("other.tmp", 1, 3, "other-");
         fs::rename(p.path("data/other.tmp"), p.path("data/a.db"));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 1, .batchSize = 1, .mappings = 60};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, kArticles);

    fault::Spawned program(project, {}, {.smallStdoutPipe = true});
    ASSERT_TRUE(program.waitUntilStalled());
    c.change(project);
    auto result = program.finish();

    ASSERT_NE(result.status, -1) << "the program hung";
    std::vector<std::string> lines = fault::lines(result.out);
    int sites = 0;
    for (const std::string& line : lines) sites += line.starts_with("[site-");
    if (c.completes) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(sites, 60);
      EXPECT_TRUE(result.out.ends_with(fault::completedLine(60) + fault::closing(kArticles)));
      EXPECT_EQ(project.read("export/site-60/article-60.html"), fault::pageOf(60));
    } else {
      EXPECT_EQ(result.status, 1);
      cli_expect::fatalLineStartingWith(result.err,
                                        "Error streaming articles: error querying database: ");
      EXPECT_GT(sites, 10);
      EXPECT_LT(sites, 60);
      EXPECT_EQ(result.out.find("Total articles streamed"), std::string::npos);
      // Every site begun was finished.
      int completed = 0;
      for (const std::string& line : lines) completed += line.starts_with("Export completed");
      EXPECT_EQ(completed, sites);
    }
    for (int site = 1; site <= sites; ++site) expectCompleteSite(project, site);
  }
}

// A lock in a folder of the program's own that the stream meets at its
// second database, released by the writer after `heldFor`.
TEST(LiveDatabaseTest, ALockOfAboutASecondIsWaitedOut) {
  static_assert(kLockWaitBound > std::chrono::seconds(2));
  Project project;
  Layout layout{.splitSize = 5, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 5);
  project.addArticles("b.db", 6, 3);

  Writer writer(project, "b.db");
  ASSERT_EQ(writer.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(1000));
    writer.exec("ROLLBACK");
  });
  const auto start = steady_clock::now();
  auto result = fault::run(project);
  const auto took = steady_clock::now() - start;
  release.join();

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, fault::runHeader(layout) + fault::siteLine(1, 5) + fault::completedLine(1) +
                            fault::siteLine(2, 3) + fault::completedLine(2) + fault::closing(8));
  EXPECT_EQ(project.read("export/site-2/article-8.html"), fault::pageOf(8));
  EXPECT_GE(took, milliseconds(1000));
}

// The program started in the project, its standard output and error going
// to files beside it, so that the test can signal it while it runs.
class Started {
 public:
  explicit Started(const Project& project) : project_(project) {
    const std::string program = SNIPSITE_BINARY;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(project.root().c_str()) != 0) _exit(126);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      close(out);
      close(err);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Signals the program and waits for it: its exit status, or -1 when it
  // has not ended after ten seconds.
  int stop(int signal) {
    kill(pid_, signal);
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string err() const { return project_.read("stderr.txt"); }

 private:
  const Project& project_;
  pid_t pid_ = -1;
};

TEST(LiveDatabaseTest, AStopEndsTheLockWaitAtOnce) {
  const std::vector<std::pair<int, int>> cases = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& [signal, status] : cases) {
    SCOPED_TRACE(signal);
    Project project;
    Layout layout{.splitSize = 5, .mappings = 1};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, 3);
    Writer writer(project, "a.db");
    ASSERT_EQ(writer.exec("BEGIN EXCLUSIVE"), SQLITE_OK);

    Started program(project);
    std::this_thread::sleep_for(milliseconds(1000));
    ASSERT_TRUE(program.running()) << "the program did not wait for the lock";
    const auto signalled = steady_clock::now();
    EXPECT_EQ(program.stop(signal), status);
    EXPECT_LT(steady_clock::now() - signalled, milliseconds(1000));
    EXPECT_TRUE(program.err().starts_with("Export interrupted")) << program.err();
    EXPECT_FALSE(project.exists("export/site-1"));
  }
}

TEST(LiveDatabaseTest, AWriterCommitsWhileTheExportWaitsForRoomInItsQueue) {
  // Sites of two articles and a queue of two: while the first site is
  // finished (and held there for a while), the stream has filled its queue
  // and waits. A writer in rollback-journal mode, which needs every reader
  // off the file to commit, then commits a new article.
  Project project;
  Layout layout{.splitSize = 2, .batchSize = 2, .mappings = 6};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 10);

  testing_support::RunResult result;
  std::thread run([&] { result = project.runSeamed({"--at", "site-finished#1=sleep:2000"}); });
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  while (!project.exists("export/site-1/index.html") && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  const bool siteWritten = project.exists("export/site-1/index.html");
  int committed = -1;
  if (siteWritten) {
    Writer writer(project, "a.db");
    sqlite3_busy_timeout(writer.handle(), 200);
    committed = writer.exec("BEGIN IMMEDIATE;" + insertArticle(11) + "COMMIT;");
  }
  run.join();
  ASSERT_TRUE(siteWritten);
  EXPECT_EQ(committed, SQLITE_OK) << "the writer was held off";

  // The stream resumed after the last id it had read and found the new row.
  std::string expected = fault::runHeader(layout);
  for (int site = 1; site <= 5; ++site) {
    expected += fault::siteLine(site, 2) + fault::completedLine(site);
  }
  expected += fault::siteLine(6, 1) + fault::completedLine(6) + fault::closing(11);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(project.read("export/site-6/article-11.html"), fault::pageOf(11));
}

// A database in WAL mode in a data folder the program may not write: it
// reads it only while the -wal and -shm files are there, and otherwise says
// what to do.
TEST(FaultDatabaseTest, WalDatabaseInAFolderTheProgramMayNotWrite) {
  struct Case {
    const char* label;
    // Leaves data/a.db in WAL mode with articles 1 to 4; returns the writer
    // to keep open during the run, if any.
    std::function<std::unique_ptr<Writer>(const Project&)> setUp;
    std::string libraryMessage;  // empty: the run completes
  };
  const auto walDatabase = [](const Project& p) {
    p.addArticles("a.db", 1, 3);
    auto writer = std::make_unique<Writer>(p, "a.db");
    EXPECT_EQ(writer->exec("PRAGMA journal_mode = WAL;" + insertArticle(4)), SQLITE_OK);
    return writer;
  };
  const std::vector<Case> cases = {
      {"its writer closed it, which removed both files",
       [&](const Project& p) {
         walDatabase(p);
         return nullptr;
       },
       "attempt to write a readonly database"},
      {"a -wal file without its -shm file",
       [&](const Project& p) {
         auto writer = walDatabase(p);
         fs::copy_file(p.path("data/a.db"), p.path("copy.db"));
         fs::copy_file(p.path("data/a.db-wal"), p.path("copy.db-wal"));
         writer.reset();
         fs::rename(p.path("copy.db"), p.path("data/a.db"));
         fs::rename(p.path("copy.db-wal"), p.path("data/a.db-wal"));
         return nullptr;
       },
       "unable to open database file"},
      {"its writer has it open", walDatabase, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 5, .mappings = 1};
    fault::prepare(project, layout);
    auto writer = c.setUp(project);
    EXPECT_EQ(fs::exists(project.path("data/a.db-shm")), writer != nullptr);
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(project.root(), readOnly | fs::perms::owner_write);
    fs::create_directories(project.path("export"));
    fs::permissions(project.path("export"), fs::perms::all);
    fs::permissions(project.path("data"), readOnly);

    auto result = fault::run(project, {.unprivileged = true});
    if (c.libraryMessage.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, fault::runHeader(layout) + fault::siteLine(1, 4) +
                                fault::completedLine(1) + fault::closing(4));
      continue;
    }
    EXPECT_EQ(result.status, 1);
    cli_expect::fatalLine(result.err,
                          "Error streaming articles: error querying database: " +
                              project.path("data/a.db").string() + ": " + c.libraryMessage +
                              " (a database in WAL mode can be read only with its -wal and -shm "
                              "files, which cannot be created in its folder: make the folder "
                              "writable, or leave both files beside the database)");
  }
}

}  // namespace
