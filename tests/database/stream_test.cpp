#include "database/stream.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/project_path.h"
#include "base/seams.h"
#include "support/project.h"

namespace {

using testing_support::execSql;
using testing_support::TempDir;
using testing_support::writeFile;

// Every connection the process opens gets three test hooks: a trace of the
// posts queries as run, with their bound values and the file they ran on;
// a count of the connections open at once; and `flaky(id, value)`, which
// fails while failuresLeft is not 0 on the row with id failAt.
struct Hooks {
  std::mutex mutex;
  std::vector<std::string> queries;
  std::vector<std::string> queriedFiles;  // each file's name once, in order
  int open = 0;
  int mostOpen = 0;
  int64_t failAt = 0;
  int failuresLeft = 0;  // negative: fail every time
};
Hooks g_hooks;

int traceQuery(unsigned event, void*, void* subject, void*) {
  if (event == SQLITE_TRACE_CLOSE) {
    std::lock_guard<std::mutex> lock(g_hooks.mutex);
    --g_hooks.open;
    return 0;
  }
  auto* statement = static_cast<sqlite3_stmt*>(subject);
  char* sql = sqlite3_expanded_sql(statement);
  if (sql && std::strstr(sql, "FROM posts WHERE id >")) {
    const std::string file =
        std::filesystem::path(sqlite3_db_filename(sqlite3_db_handle(statement), "main"))
            .filename()
            .string();
    std::lock_guard<std::mutex> lock(g_hooks.mutex);
    g_hooks.queries.emplace_back(sql);
    if (g_hooks.queriedFiles.empty() || g_hooks.queriedFiles.back() != file) {
      g_hooks.queriedFiles.push_back(file);
    }
  }
  sqlite3_free(sql);
  return 0;
}

void flaky(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_int64(args[0]) == g_hooks.failAt && g_hooks.failuresLeft != 0) {
    if (g_hooks.failuresLeft > 0) --g_hooks.failuresLeft;
    sqlite3_result_error(context, "flaky read", -1);
    return;
  }
  sqlite3_result_value(context, args[1]);
}

int installHooks(sqlite3* db, const char**, const sqlite3_api_routines*) {
  {
    std::lock_guard<std::mutex> lock(g_hooks.mutex);
    g_hooks.mostOpen = std::max(g_hooks.mostOpen, ++g_hooks.open);
  }
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, traceQuery, nullptr);
  sqlite3_create_function(db, "flaky", 2, SQLITE_UTF8, nullptr, flaky, nullptr, nullptr);
  return SQLITE_OK;
}

// The lower bound of each posts query run, read from its bound text.
std::vector<int64_t> queryStarts() {
  std::lock_guard<std::mutex> lock(g_hooks.mutex);
  std::vector<int64_t> starts;
  for (const std::string& sql : g_hooks.queries) {
    const size_t at = sql.find("WHERE id > ") + std::strlen("WHERE id > ");
    starts.push_back(std::stoll(sql.substr(at)));
  }
  return starts;
}

std::vector<std::string> queriedFiles() {
  std::lock_guard<std::mutex> lock(g_hooks.mutex);
  return g_hooks.queriedFiles;
}

int mostConnectionsOpen() {
  std::lock_guard<std::mutex> lock(g_hooks.mutex);
  return g_hooks.mostOpen;
}

// One posts row as SQL literals; the slug names the row in the results.
struct Post {
  std::string id;
  std::string keyword = "'kw'";
  std::string slug;
  std::string images = R"('[{"image_url":"u","title":"t"}]')";
  std::string aiTitle = "'title'";
  std::string snippet = R"('{"related_kw":["r"],"description":["p"]}')";
  std::string createdAt = "'2024-03-05 14:07:09'";
};

Post post(int64_t id) {
  Post p;
  p.id = std::to_string(id);
  p.slug = "'s" + p.id + "'";
  return p;
}

// The slug post(id) gives its row. (Built by appending: GCC's overflow
// warning misreads "s" + std::to_string(id) in the optimised MinGW build.)
std::string slugOf(int64_t id) {
  std::string slug = "s";
  slug += std::to_string(id);
  return slug;
}

Post droppedPost(int64_t id) {
  Post p = post(id);
  p.snippet = R"('{"related_kw":["r"],"description":[]}')";
  return p;
}

constexpr char kSchema[] =
    "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug TEXT, images TEXT, "
    "ai_title TEXT, snippet TEXT, created_at DATETIME);";

void writeDatabase(const std::filesystem::path& file, const std::vector<Post>& posts,
                   const std::string& schema = kSchema, const std::string& table = "posts") {
  std::string sql = "BEGIN;" + schema;
  for (const Post& p : posts) {
    sql += "INSERT INTO " + table + " VALUES (" + p.id + "," + p.keyword + "," + p.slug + "," +
           p.images + "," + p.aiTitle + "," + p.snippet + "," + p.createdAt + ");";
  }
  sql += "COMMIT;";
  execSql(file, sql);
}

struct Outcome {
  std::vector<SnippetArticle> articles;
  Status result;
  std::vector<std::string> slugs() const {
    std::vector<std::string> slugs;
    for (const SnippetArticle& a : articles) slugs.push_back(a.Slug);
    return slugs;
  }
};

class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(installHooks));
    std::lock_guard<std::mutex> lock(g_hooks.mutex);
    g_hooks.queries.clear();
    g_hooks.queriedFiles.clear();
    g_hooks.failAt = 0;
    g_hooks.failuresLeft = 0;
    setProjectRoot(root_.path().string());
  }
  void TearDown() override { setProjectRoot(""); }

  std::filesystem::path data() const { return root_.path() / "data"; }
  std::filesystem::path data(const std::string& name) const { return data() / name; }

  // Runs the stream as the export run does: a producer thread, a queue with
  // room for one batch (or queueRoom), the result read once the queue is
  // drained. The rows are decoded on the producer unless decoders is set.
  Outcome stream(int64_t batchSize, ArticlePool* pool = nullptr, int decoders = 0,
                 size_t queueRoom = 0) {
    ArticleQueue queue(queueRoom > 0 ? queueRoom : static_cast<size_t>(batchSize));
    ResultChannel results;
    {
      // Only the stream's own connections count from here.
      std::lock_guard<std::mutex> lock(g_hooks.mutex);
      g_hooks.mostOpen = g_hooks.open;
    }
    std::thread producer(
        [&] { streamSnippetArticles("data", batchSize, queue, results, pool, {}, decoders); });
    Outcome outcome;
    while (std::optional<SnippetArticle> article = queue.take()) {
      outcome.articles.push_back(std::move(*article));
    }
    outcome.result = results.take();
    producer.join();
    return outcome;
  }

  TempDir root_;
};

using Slugs = std::vector<std::string>;

TEST_F(StreamTest, ReadsDatabaseFilesInByteOrderAndSkipsEverythingElse) {
  // Every file holds one row with id 1, so a later file is read only if
  // its paging starts again from the beginning.
  for (const char* name :
       {"b.db", "A.db", "a.sqlite", "posts.DB", "archive.Sqlite", "10.db", "9.db"}) {
    Post p = post(1);
    p.slug = std::string("'") + name + "'";
    writeDatabase(data(name), {p});
  }
  // Reading any of these would fail the stream.
  for (const char* name :
       {"posts.sqlite3", "posts.db.bak", "x.db-journal", "x.db-wal", "notes", "db"}) {
    writeFile(data(name), "not a database");
  }
  std::filesystem::create_directories(data("old.db"));
  std::filesystem::create_directory_symlink(data("old.db"), data("link.db"));

  Outcome outcome = stream(10);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(),
            (Slugs{"10.db", "9.db", "A.db", "a.sqlite", "archive.Sqlite", "b.db", "posts.DB"}));
}

TEST_F(StreamTest, NoDatabaseFileIsSuccessWithoutArticles) {
  std::filesystem::create_directories(data());
  EXPECT_TRUE(stream(10).result);
  writeFile(data("readme.txt"), "nothing here");
  Outcome outcome = stream(10);
  EXPECT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.articles.empty());
}

struct PagingCase {
  const char* name;
  std::vector<Post> posts;
  int64_t batchSize;
  Slugs delivered;
  std::vector<int64_t> queryStarts;
};

void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.name; }

// The decoder counts the stream is tested with: none (rows decoded on the
// producer), one, and several.
const auto kDecoderCounts = testing::Values(0, 1, 3);

std::string decodersName(int decoders) {
  return decoders == kDecodersByMachine ? "DecodersByMachine"
                                        : std::string("Decoders").append(std::to_string(decoders));
}

class StreamPagingTest : public StreamTest,
                         public testing::WithParamInterface<std::tuple<PagingCase, int>> {};

TEST_P(StreamPagingTest, PagesByKeyAndEndsWithAnEmptyBatch) {
  const auto& [c, decoders] = GetParam();
  writeDatabase(data("posts.db"), c.posts);
  // A queue that never fills: a wait for room would add a query.
  Outcome outcome = stream(c.batchSize, nullptr, decoders, 1000);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(), c.delivered);
  EXPECT_EQ(queryStarts(), c.queryStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, StreamPagingTest,
    testing::Combine(
        testing::Values(
            PagingCase{
                "IdsWithGaps", {post(5), post(7), post(9)}, 2, {"s5", "s7", "s9"}, {0, 7, 9}},
            PagingCase{"OneRowPerBatch", {post(1), post(2)}, 1, {"s1", "s2"}, {0, 1, 2}},
            // Dropped rows advance the paging too; a batch of only dropped
            // rows still leads to the next.
            PagingCase{"DroppedRows",
                       {droppedPost(1), droppedPost(2), post(3), droppedPost(4), post(5)},
                       2,
                       {"s3", "s5"},
                       {0, 2, 4, 5}},
            PagingCase{
                "ZeroAndNegativeIdsNeverRead", {post(-3), post(0), post(1)}, 10, {"s1"}, {0, 1}},
            PagingCase{"BatchSizeZero", {post(1), post(2)}, 0, {}, {0}}),
        kDecoderCounts),
    [](const testing::TestParamInfo<std::tuple<PagingCase, int>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             decodersName(std::get<1>(info.param));
    });

TEST_F(StreamTest, FiltersRowsAndDecodesTheRest) {
  auto with = [](int id, auto change) {
    Post p = post(id);
    change(p);
    return p;
  };
  writeDatabase(
      data("posts.db"),
      {with(1, [](Post& p) { p.images = "NULL"; }), with(2, [](Post& p) { p.images = "''"; }),
       with(3, [](Post& p) { p.images = "'[]'"; }), with(4, [](Post& p) { p.snippet = "NULL"; }),
       with(5, [](Post& p) { p.snippet = "'   '"; }),
       with(6, [](Post& p) { p.snippet = "char(9, 10)"; }),  // passes the filter, fails to decode
       with(7,
            [](Post& p) {
              p.images = "'not json'";
              p.aiTitle = "NULL";
            }),
       with(8, [](Post& p) {
         p.keyword = "'Best Shoes'";
         p.images = R"('[{"image_url":"https://img/1.jpg","title":"One"},{"TITLE":"Two"}]')";
         p.snippet = R"(' {"related_kw":["a","b"],"description":["First.",null]} ')";
         p.createdAt = "'2024-03-05'";
       })});
  Outcome outcome = stream(100);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  ASSERT_EQ(outcome.slugs(), (Slugs{"s7", "s8"}));

  const SnippetArticle& noImages = outcome.articles[0];
  EXPECT_TRUE(noImages.Images.empty());
  EXPECT_EQ(noImages.AITitle, "");
  EXPECT_EQ(noImages.Snippet.Description, std::vector<std::string>{"p"});

  const SnippetArticle& full = outcome.articles[1];
  EXPECT_EQ(full.ID, 8);
  EXPECT_EQ(full.Keyword, "Best Shoes");
  EXPECT_EQ(full.AITitle, "title");
  ASSERT_EQ(full.Images.size(), 2u);
  EXPECT_EQ(full.Images[0].ImageURL, "https://img/1.jpg");
  EXPECT_EQ(full.Images[0].Title, "One");
  EXPECT_EQ(full.Images[1].Title, "Two");
  EXPECT_EQ(full.Snippet.RelatedKW, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(full.Snippet.Description, (std::vector<std::string>{"First.", ""}));
  EXPECT_EQ(full.RawSnippet, R"( {"related_kw":["a","b"],"description":["First.",null]} )");
  EXPECT_EQ(full.CreatedAt, "2024-03-05T00:00:00Z");
}

// Every field of an article on one line, for comparing whole articles.
std::string describe(const SnippetArticle& a) {
  std::string text = std::to_string(a.ID) + "|" + a.Keyword + "|" + a.Slug + "|" + a.AITitle + "|" +
                     a.RawSnippet + "|" + a.CreatedAt + "|images:";
  for (const Image& image : a.Images) text += image.ImageURL + "," + image.Title + ";";
  text += "|kw:";
  for (const std::string& kw : a.Snippet.RelatedKW) text += kw + ";";
  text += "|description:";
  for (const std::string& paragraph : a.Snippet.Description) text += paragraph + ";";
  return text;
}

TEST_F(StreamTest, ArticlesFilledFromThePoolKeepNothingOfTheirOldValues) {
  // Rows of every shape, some dropped between kept ones, so that a refilled
  // article meets shorter lists, NULLs and fields that were long before.
  auto with = [](int id, auto change) {
    Post p = post(id);
    change(p);
    return p;
  };
  writeDatabase(
      data("posts.db"),
      {with(1,
            [](Post& p) {
              p.images = R"('[{"image_url":"u1","title":"t1"},{"image_url":"u2"}]')";
              p.snippet = R"('{"related_kw":["a","b","c"],"description":["x","y"]}')";
            }),
       with(2, [](Post& p) { p.aiTitle = "NULL"; }), droppedPost(3),
       with(4,
            [](Post& p) {
              p.images = R"('[{"title":"t"}]')";
              p.snippet = R"('{"description":["only"]}')";
              p.createdAt = "7";
            }),
       droppedPost(5), with(6, [](Post& p) { p.images = "'not json'"; }), with(7, [](Post& p) {
         p.images = R"('[null]')";
         p.snippet = R"('{"related_kw":null,"description":[null,"p"]}')";
       })});
  const Outcome fresh = stream(2);
  ASSERT_TRUE(fresh.result) << fresh.result.error().message;
  ASSERT_EQ(fresh.articles.size(), 5u);

  SnippetArticle dirty;
  dirty.ID = 99;
  dirty.Keyword = dirty.Slug = dirty.AITitle = dirty.RawSnippet = dirty.CreatedAt =
      std::string(300, 'z');
  dirty.Images.assign(8, Image{std::string(100, 'u'), std::string(100, 't')});
  dirty.Snippet.RelatedKW.assign(8, "stale keyword");
  dirty.Snippet.Description.assign(8, std::string(200, 'd'));
  for (int decoders : {0, 3}) {
    SCOPED_TRACE(decodersName(decoders));
    std::vector<SnippetArticle> spares(3, dirty);  // fewer than the rows: new ones are made too
    ArticlePool pool(10);
    pool.giveBack(spares);
    const Outcome pooled = stream(2, &pool, decoders);
    ASSERT_TRUE(pooled.result) << pooled.result.error().message;
    ASSERT_EQ(pooled.articles.size(), fresh.articles.size());
    for (size_t i = 0; i < fresh.articles.size(); ++i) {
      EXPECT_EQ(describe(pooled.articles[i]), describe(fresh.articles[i])) << i;
    }
  }
}

TEST_F(StreamTest, DateTextIsNormalisedOnlyInColumnsDeclaredAsDates) {
  writeDatabase(data("a.db"), {post(1)});
  std::string textSchema = kSchema;
  textSchema.replace(textSchema.find("created_at DATETIME"), 19, "created_at TEXT");
  writeDatabase(data("b.db"), {post(1)}, textSchema);
  Outcome outcome = stream(10);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  ASSERT_EQ(outcome.articles.size(), 2u);
  EXPECT_EQ(outcome.articles[0].CreatedAt, "2024-03-05T14:07:09Z");
  EXPECT_EQ(outcome.articles[1].CreatedAt, "2024-03-05 14:07:09");
}

// Databases written by a current engine may use its newer SQL, here a slug
// generated with concat(), which libraries before 3.44 refuse as an unknown
// function in the schema.
TEST_F(StreamTest, ReadsATableWithAGeneratedColumnOfTheNewerDialect) {
  execSql(data("posts.db"),
          "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT NOT NULL, "
          "slug TEXT GENERATED ALWAYS AS (concat(keyword, '-', id)) VIRTUAL, images TEXT, "
          "ai_title TEXT, snippet TEXT, created_at TEXT) STRICT;"
          "INSERT INTO posts (id, keyword, images, ai_title, snippet, created_at) VALUES "
          R"((7, 'tea', '[{"image_url":"u","title":"t"}]', NULL, '{"description":["p"]}', 'd'),)"
          R"((9, 'cake', '[{"image_url":"u","title":"t"}]', 'A', '{"description":["p"]}', 'd');)");
  Outcome outcome = stream(1);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(), (Slugs{"tea-7", "cake-9"}));
}

TEST_F(StreamTest, AStepErrorAfterTheFirstRowEndsOnlyThatBatch) {
  writeDatabase(data("posts.db"), {post(1), post(2), post(3)},
                std::string(kSchema).replace(13, 5, "raw") +
                    "CREATE VIEW posts AS SELECT id, keyword, slug, images, ai_title, "
                    "flaky(id, snippet) AS snippet, created_at FROM raw;",
                "raw");
  g_hooks.failAt = 2;
  g_hooks.failuresLeft = 1;
  Outcome outcome = stream(10);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(), (Slugs{"s1", "s2", "s3"}));
  EXPECT_EQ(queryStarts(), (std::vector<int64_t>{0, 1, 3}));
}

// The stream as a consumer sees it that takes an article only once the
// stream has found the queue full: the queue has room for one, so every
// put after the first waits, and every wait resets the statement. `atWait`
// runs on the producer at each wait, after the reset, as a writer would.
class WaitingConsumer {
 public:
  explicit WaitingConsumer(std::function<void(int wait)> atWait) : atWait_(std::move(atWait)) {
    g_current = this;
    seams::setPointHook(&WaitingConsumer::atPoint);
  }
  ~WaitingConsumer() {
    seams::setPointHook(nullptr);
    g_current = nullptr;
  }

  Outcome stream(int64_t batchSize, int decoders = 0) {
    ArticleQueue queue(1);
    ResultChannel results;
    std::thread producer([&] {
      streamSnippetArticles("data", batchSize, queue, results, nullptr, {}, decoders);
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      changed_.notify_all();
    });
    Outcome outcome;
    for (int taken = 0;; ++taken) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(20),
                               [&] { return waits_ > taken || done_; })) {
          ADD_FAILURE() << "the stream did not wait for room before article " << taken + 2;
        }
      }
      std::optional<SnippetArticle> article = queue.take();
      if (!article) break;
      outcome.articles.push_back(std::move(*article));
    }
    outcome.result = results.take();
    producer.join();
    return outcome;
  }

 private:
  static void atPoint(std::string_view point) {
    if (point == "stream-waiting") g_current->waited();
  }
  void waited() {
    int wait = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wait = ++waitsSeen_;
    }
    if (atWait_) atWait_(wait);
    std::lock_guard<std::mutex> lock(mutex_);
    ++waits_;
    changed_.notify_all();
  }

  static inline WaitingConsumer* g_current = nullptr;
  std::function<void(int)> atWait_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int waitsSeen_ = 0;
  int waits_ = 0;  // waits done: the consumer may take one article per wait
  bool done_ = false;
};

struct ResumeCase {
  const char* name;
  std::string atFirstWait;  // SQL a writer commits at the first wait
  Slugs delivered;
  std::vector<int64_t> queryStarts;
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class StreamResumeTest : public StreamTest, public testing::WithParamInterface<ResumeCase> {};

TEST_P(StreamResumeTest, ResumesAfterTheLastIdReadAtEveryWaitForRoom) {
  // Batches of 3 cut at every article delivered, dropped rows on both sides
  // of the cuts, a short batch at the end.
  const ResumeCase& c = GetParam();
  writeDatabase(data("posts.db"), {post(1), droppedPost(2), post(3), post(4), droppedPost(5),
                                   droppedPost(6), post(7), post(8)});
  std::vector<int> writerCodes;
  WaitingConsumer consumer([&](int wait) {
    if (wait != 1 || c.atFirstWait.empty()) return;
    // A writer that does not wait: it commits only if no reader holds the
    // file (the journal is a rollback journal).
    sqlite3* writer = nullptr;
    sqlite3_open(data("posts.db").string().c_str(), &writer);
    writerCodes.push_back(sqlite3_exec(writer, c.atFirstWait.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(writer);
  });
  Outcome outcome = consumer.stream(3);
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(), c.delivered);
  EXPECT_EQ(queryStarts(), c.queryStarts);
  EXPECT_EQ(writerCodes, std::vector<int>(c.atFirstWait.empty() ? 0 : 1, SQLITE_OK));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StreamResumeTest,
    testing::Values(ResumeCase{"Unchanged", "", {"s1", "s3", "s4", "s7", "s8"}, {0, 3, 4, 7, 8}},
                    // Rows read before the wait stay read, changed or not; the rest is
                    // read as the writer left it.
                    ResumeCase{
                        "WriterCommitsAtTheFirstWait",
                        "BEGIN;"
                        "UPDATE posts SET slug = 'again' WHERE id IN (1, 3);"
                        "DELETE FROM posts WHERE id = 4;"
                        "INSERT INTO posts SELECT 10, keyword, 's10', images, ai_title, snippet, "
                        "  created_at FROM posts WHERE id = 8;"
                        "COMMIT;",
                        {"s1", "s3", "s7", "s8", "s10"},
                        {0, 3, 7, 8, 10}}),
    [](const testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  std::function<void(const std::filesystem::path& data)> setUp;
  // "<data>" stands for the data folder's path, "<data>/name" for the path
  // of a file in it
  std::string error;
  Slugs deliveredFirst;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StreamFailureTest : public StreamTest,
                          public testing::WithParamInterface<std::tuple<FailureCase, int>> {};

TEST_P(StreamFailureTest, EndsWithTheErrorAfterTheArticlesBeforeIt) {
  const auto& [c, decoders] = GetParam();
  c.setUp(data());
  Outcome outcome = stream(10, nullptr, decoders);
  ASSERT_FALSE(outcome.result);
  std::string expected = c.error;
  if (size_t at = expected.find("<data>/"); at != std::string::npos) {
    const size_t end = expected.find(':', at);
    const std::string name = expected.substr(at + 7, end - at - 7);
    expected.replace(at, end - at, testing_support::printedPath(root_.path(), "data/" + name));
  } else if (size_t at = expected.find("<data>"); at != std::string::npos) {
    expected.replace(at, 6, data().string());
  }
  EXPECT_EQ(outcome.result.error().message, expected);
  EXPECT_EQ(outcome.slugs(), c.deliveredFirst);
  // No file after the failing one is read.
  const std::vector<std::string> files = queriedFiles();
  EXPECT_TRUE(std::find(files.begin(), files.end(), "z.db") == files.end());
}

// A file after the failing one that would be streamed if the stream went on.
void writeLaterFile(const std::filesystem::path& data) { writeDatabase(data / "z.db", {post(9)}); }

// Rows 1 to 700, every third without paragraphs: more than the decoders
// hold at once, so that before a failure after them some are delivered
// while the stream reads on and the rest once it has failed.
constexpr int kManyPosts = 700;

std::vector<Post> manyPosts() {
  std::vector<Post> posts;
  for (int id = 1; id <= kManyPosts; ++id)
    posts.push_back(id % 3 == 0 ? droppedPost(id) : post(id));
  return posts;
}

Slugs manyPostsDelivered() {
  Slugs slugs;
  for (int id = 1; id <= kManyPosts; ++id) {
    if (id % 3 != 0) slugs.push_back(slugOf(id));
  }
  return slugs;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StreamFailureTest,
    testing::Combine(
        testing::Values(
            FailureCase{"MissingDataFolder",
                        [](const auto&) {},
                        "error reading data folder <data>: No such file or directory",
                        {}},
            FailureCase{"DataFolderIsAFile",
                        [](const auto& data) { writeFile(data, "a file"); },
                        "error reading data folder <data>: Not a directory",
                        {}},
            FailureCase{"TextFileNamedLikeADatabase",
                        [](const auto& data) {
                          writeDatabase(data / "a.db", {post(1), post(2)});
                          writeFile(data / "notes.db", "These are my notes, not a database.\n");
                          writeLaterFile(data);
                        },
                        "error querying database: <data>/notes.db: file is not a database",
                        {"s1", "s2"}},
            FailureCase{"NoPostsTable",
                        [](const auto& data) {
                          writeDatabase(data / "a.db", {post(1)});
                          execSql(data / "b.db", "CREATE TABLE articles (id INTEGER);");
                          writeLaterFile(data);
                        },
                        "error querying database: <data>/b.db: no such table: posts",
                        {"s1"}},
            FailureCase{"MissingColumn",
                        [](const auto& data) {
                          execSql(data / "a.db",
                                  "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug "
                                  "TEXT, images TEXT, ai_title TEXT, snippet TEXT);");
                        },
                        "error querying database: <data>/a.db: no such column: created_at",
                        {}},
            FailureCase{"NullKeyword",
                        [](const auto& data) {
                          Post bad = post(2);
                          bad.keyword = "NULL";
                          writeDatabase(data / "a.db", {post(1), bad, post(3)});
                          writeLaterFile(data);
                        },
                        "error scanning row: <data>/a.db: column 1 (keyword): NULL cannot be read "
                        "as a string",
                        {"s1"}},
            FailureCase{
                "NullCreatedAt",
                [](const auto& data) {
                  Post bad = post(1);
                  bad.createdAt = "NULL";
                  writeDatabase(data / "a.db", {bad});
                },
                "error scanning row: <data>/a.db: column 6 (created_at): NULL cannot be read as a "
                "string",
                {}},
            FailureCase{
                "IdNotAnInteger",
                [](const auto& data) {
                  Post bad = post(0);
                  bad.id = "'12a'";
                  std::string schema = kSchema;
                  schema.replace(schema.find("INTEGER PRIMARY KEY"), 19, "TEXT");
                  writeDatabase(data / "a.db", {bad}, schema);
                },
                "error scanning row: <data>/a.db: column 0 (id): text is not a decimal 64-bit "
                "integer",
                {}},
            // Text ids in a column without a type sort after every number, so
            // every batch would bring them back.
            FailureCase{"IdsThatDoNotAscend",
                        [](const auto& data) {
                          Post five = post(5), seven = post(7);
                          five.id = "'5'";
                          seven.id = "'7'";
                          std::string schema = kSchema;
                          schema.replace(schema.find(" INTEGER PRIMARY KEY"), 20, "");
                          writeDatabase(data / "a.db", {five, seven}, schema);
                        },
                        "error scanning row: <data>/a.db: column 0 (id): 5 does not follow 7 in "
                        "ascending order",
                        {"s5", "s7"}},
            FailureCase{
                "NullSlugAfterManyRows",
                [](const auto& data) {
                  std::vector<Post> posts = manyPosts();
                  Post bad = post(kManyPosts + 1);
                  bad.slug = "NULL";
                  posts.push_back(bad);
                  posts.push_back(post(kManyPosts + 2));
                  writeDatabase(data / "a.db", posts);
                  writeLaterFile(data);
                },
                "error scanning row: <data>/a.db: column 2 (slug): NULL cannot be read as a "
                "string",
                manyPostsDelivered()},
            FailureCase{"NoDatabaseAfterManyRows",
                        [](const auto& data) {
                          writeDatabase(data / "a.db", manyPosts());
                          writeFile(data / "b.db", "not a database");
                          writeLaterFile(data);
                        },
                        "error querying database: <data>/b.db: file is not a database",
                        manyPostsDelivered()},
            // A step error that persists where the next batch starts fails that
            // batch's query.
            FailureCase{"PersistentStepError",
                        [](const auto& data) {
                          g_hooks.failAt = 2;
                          g_hooks.failuresLeft = -1;
                          writeDatabase(
                              data / "a.db", {post(1), post(2), post(3)},
                              std::string(kSchema).replace(13, 5, "raw") +
                                  "CREATE VIEW posts AS SELECT id, keyword, slug, images, "
                                  "ai_title, flaky(id, snippet) AS snippet, created_at "
                                  "FROM raw;",
                              "raw");
                        },
                        "error querying database: <data>/a.db: flaky read",
                        {"s1"}}),
        testing::Values(0, 3)),
    [](const testing::TestParamInfo<std::tuple<FailureCase, int>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             decodersName(std::get<1>(info.param));
    });

// Files of rows of every shape the columns can hold, enough of them that
// the decoders' batches fill by row count and, with long snippets, by
// bytes; files that differ in which column is declared a date. Returns the
// slugs the stream delivers, in order.
Slugs writeVariedFiles(const std::filesystem::path& data) {
  Slugs delivered;
  std::string textDates = kSchema;
  textDates.replace(textDates.find("created_at DATETIME"), 19, "created_at TEXT");
  const std::string untyped =
      "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword, slug, images, ai_title, snippet, "
      "created_at DATETIME);";
  const std::string longParagraph(9000, 'w');
  // Every storage class in the string columns, and a date to convert.
  static const std::array<void (*)(Post&), 7> kShapes = {
      [](Post&) {},
      [](Post& p) { p.aiTitle = "NULL"; },
      [](Post& p) { p.images = "'not json'"; },
      [](Post& p) { p.keyword = "42"; },
      [](Post& p) { p.createdAt = "'2024-02-29T08:00:00.500+01:00'"; },
      [](Post& p) { p.aiTitle = "2.5"; },
      [](Post& p) { p.keyword = "x'6b77'"; },  // a blob
  };
  const struct {
    const char* name;
    int rows;
    std::string schema;
  } files[] = {{"a.db", 500, kSchema},
               {"b.sqlite", 1, textDates},
               {"c.db", 300, untyped},
               {"d.db", 0, kSchema},
               {"e.db", 90, kSchema}};
  for (const auto& file : files) {
    std::vector<Post> posts;
    for (int id = 1; id <= file.rows; ++id) {
      Post p = id % 5 == 0 ? droppedPost(id) : post(id);
      const std::string name = std::string(file.name) + ":" + std::to_string(id);
      p.slug = "'" + name + "'";
      kShapes[id % kShapes.size()](p);
      if (file.name == std::string("e.db") && id % 5 != 0) {
        p.snippet = "'{\"description\":[\"" + longParagraph + "\"]}'";
      }
      if (id % 5 != 0) delivered.push_back(name);
      posts.push_back(p);
    }
    writeDatabase(data / file.name, posts, file.schema);
  }
  return delivered;
}

class DecodedStreamTest : public StreamTest, public testing::WithParamInterface<int> {};

TEST_P(DecodedStreamTest, DeliversEveryRowOnceInOrderAsDecodingOnOneThreadDoes) {
  const Slugs expected = writeVariedFiles(data());
  Outcome oneThread = stream(40, nullptr, 0, 10000);
  ASSERT_TRUE(oneThread.result) << oneThread.result.error().message;
  ASSERT_EQ(oneThread.slugs(), expected);
  const std::vector<std::string> queries = g_hooks.queries;
  g_hooks.queries.clear();

  ArticlePool pool(100);
  std::vector<SnippetArticle> spares(50);
  pool.giveBack(spares);
  Outcome decoded = stream(40, &pool, GetParam(), 10000);
  ASSERT_TRUE(decoded.result) << decoded.result.error().message;
  ASSERT_EQ(decoded.slugs(), expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(describe(decoded.articles[i]), describe(oneThread.articles[i])) << i;
  }
  // The same queries, and one file open at a time.
  EXPECT_EQ(g_hooks.queries, queries);
  EXPECT_EQ(mostConnectionsOpen(), 1);
}

// The queue has room for one article and the consumer takes one only once
// the stream waits for room, so the stream waits for every article, well
// after the decoders have filled every batch they hold.
TEST_P(DecodedStreamTest, WaitsForRoomWithoutATransactionAndResumesAfterTheLastIdRead) {
  Slugs expected;
  std::vector<Post> posts;
  for (int id = 1; id <= 200; ++id) {
    posts.push_back(id % 4 == 0 ? droppedPost(id) : post(id));
    if (id % 4 != 0) expected.push_back(slugOf(id));
  }
  writeDatabase(data("posts.db"), posts);
  expected.push_back("s1000");
  std::vector<int> writerCodes;
  WaitingConsumer consumer([&](int wait) {
    if (wait != 1) return;
    sqlite3* writer = nullptr;
    sqlite3_open(data("posts.db").string().c_str(), &writer);
    writerCodes.push_back(
        sqlite3_exec(writer,
                     "INSERT INTO posts SELECT 1000, keyword, 's1000', images, ai_title, snippet, "
                     "created_at FROM posts WHERE id = 1",
                     nullptr, nullptr, nullptr));
    sqlite3_close(writer);
  });
  Outcome outcome = consumer.stream(3, GetParam());
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  EXPECT_EQ(outcome.slugs(), expected);
  EXPECT_EQ(writerCodes, std::vector<int>{SQLITE_OK});
  // Each query resumes after the last id read, never before or at it.
  const std::vector<int64_t> starts = queryStarts();
  EXPECT_TRUE(std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) ==
              starts.end());
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecodedStreamTest, testing::Values(1, 3, kDecodersByMachine),
                         [](const testing::TestParamInfo<int>& info) {
                           return decodersName(info.param);
                         });

TEST_F(StreamTest, DecodesOnItsOwnThreadWhenDecoderThreadsAreRefused) {
  const Slugs expected = writeVariedFiles(data());
  static int g_decodersAllowed = 0;
  seams::setThreadStartHook(
      [](std::string_view kind) { return kind == "decoder" && g_decodersAllowed-- <= 0; });
  for (int allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    g_decodersAllowed = allowed;
    Outcome outcome = stream(40, nullptr, 3);
    ASSERT_TRUE(outcome.result) << outcome.result.error().message;
    EXPECT_EQ(outcome.slugs(), expected);
  }
  seams::setThreadStartHook(nullptr);
}

TEST(ResultChannelTest, HandsOverOneValue) {
  ResultChannel channel;
  std::thread producer([&] { channel.put(fail("boom")); });
  Status status = channel.take();
  producer.join();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "boom");
}

}  // namespace
