// Databases that another program holds or changes while the stream reads
// them: the run ends with the stream's fatal line after the sites already
// built, or reads on from the file it opened; it never hangs or crashes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/cli_expect.h"
#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;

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

  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(project.path("data/b.db").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto locked = fault::run(project);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.out, fault::runHeader(layout) + fault::siteLine(1, 5) + fault::completedLine(1));
  cli_expect::fatalLine(locked.err,
                        "Error streaming articles: error querying database: database is locked");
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

}  // namespace
