// Plans read back as written, and plans that do not add up are refused
// with what is wrong.
#include "batch/plan_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fields must agree with one another, since the refusal test below breaks one at a time: 100 +
// 100 + 7 articles make the total of 207, and three planned rows of the CSV's four leave one
// skipped.
Plan samplePlan() {
  Plan plan;
  plan.createCsv = "sites/CREATE.csv";
  plan.csvSize = 185;
  // The top bit is set, so the value does not fit a signed 64-bit integer; it is written as 16
  // hexadecimal digits in a string and must come back whole.
  plan.csvDigest = 0x9ea4be0598da5198;
  plan.csvRows = 4;
  plan.splitSize = 100;
  plan.configSplitSize = 0;
  plan.batchSize = 50;
  plan.run = "1797553887615717293";
  // One database without a WAL fingerprint and one with it, so that both null and an object are
  // written and read. The negative number checks that a sign survives.
  plan.databases = {{"a.db", {630784, 1797553887615717293, 4}, std::nullopt},
                    {"b.sqlite", {4096, -5, 0}, FileFingerprint{8272, 17, 3}}};
  // Rows of one database ascend by first id, and just the last row of the plan is shorter than the
  // split size of 100.
  plan.rows = {{"a.db", 10, 100}, {"a.db", 250, 100}, {"b.sqlite", 1, 7}};
  plan.totalArticles = 207;
  return plan;
}

TEST(PlanJson, ReadsBackWhatItWrote) {
  const Plan plan = samplePlan();
  // The result is asserted before it is dereferenced, because a refused plan holds an error and no
  // value.
  Result<Plan> read = planFromJson(planToJson(plan));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->createCsv, plan.createCsv);
  EXPECT_EQ(read->csvSize, plan.csvSize);
  EXPECT_EQ(read->csvDigest, plan.csvDigest);
  EXPECT_EQ(read->csvRows, plan.csvRows);
  EXPECT_EQ(read->splitSize, plan.splitSize);
  EXPECT_EQ(read->configSplitSize, plan.configSplitSize);
  EXPECT_EQ(read->batchSize, plan.batchSize);
  EXPECT_EQ(read->run, plan.run);
  ASSERT_EQ(read->databases.size(), 2u);
  EXPECT_EQ(read->databases[0].name, "a.db");
  EXPECT_EQ(read->databases[0].file, plan.databases[0].file);
  EXPECT_FALSE(read->databases[0].wal);
  EXPECT_EQ(read->databases[1].wal, plan.databases[1].wal);
  ASSERT_EQ(read->rows.size(), 3u);
  EXPECT_EQ(read->rows[1].database, "a.db");
  EXPECT_EQ(read->rows[1].firstId, 250);
  EXPECT_EQ(read->rows[2].articles, 7);
  EXPECT_EQ(read->totalArticles, 207);
}

// Each case replaces the first occurrence of `from` in a written plan.
struct Edit {
  std::string from;
  std::string to;
  std::string message;
};

TEST(PlanJson, RefusesPlansThatCannotBeFollowed) {
  const std::string json = planToJson(samplePlan());
  // Each edit breaks one rule and names the message of that rule. Renaming a.db to c.db puts it
  // ahead of b.sqlite, which then does not follow in name order. A first row of 99 articles is
  // refused though the last may hold 7, and 101 exceeds the split size. Two skipped rows and three
  // planned ones make 5, not 4. 1e2 equals 100 but is not spelled as an integer, and 4294967296 is
  // 2^32, one more than 32 bits can hold.
  const std::vector<Edit> edits = {
      {"\"total_articles\": 207\n}", "\"total_articles\": 207\n", "not JSON"},
      {"snipsite-plan 1", "snipsite-plan 2", "format"},
      {"\"database\": \"a.db\"", "\"database\": \"../a.db\"", "which the plan does not list"},
      {"\"name\": \"a.db\"", "\"name\": \"../a.db\"", "is not a database file of the data folder"},
      {"\"name\": \"a.db\"", "\"name\": \"/etc/a.db\"", "is not a database file"},
      {"\"name\": \"a.db\"", "\"name\": \"C:a.db\"", "is not a database file"},
      {"\"name\": \"a.db\"", "\"name\": \"notes.txt\"", "is not a database file"},
      {"\"name\": \"a.db\"", "\"name\": \"c.db\"", "does not follow"},
      {"\"first_id\": 250", "\"first_id\": 10", "does not begin after row 0"},
      {"\"first_id\": 10", "\"first_id\": 0", "below 1"},
      {"\"articles\": 100", "\"articles\": 99", "row 0 holds 99 articles"},
      {"\"articles\": 7", "\"articles\": 0", "row 2 holds 0 articles"},
      {"\"articles\": 7", "\"articles\": 101", "row 2 holds 101 articles"},
      {"\"total_articles\": 207", "\"total_articles\": 206", "does not fit the rows' 207"},
      // Articles past the last row only when every row has its chunk.
      {"\"total_articles\": 207", "\"total_articles\": 300", "does not fit"},
      {"\"skipped_rows\": 1", "\"skipped_rows\": 2", "do not make the 4 rows"},
      {"\"rows\": 4", "\"rows\": 2", "more rows are planned"},
      {"\"split_size\": 100", "\"split_size\": 0", "below 1"},
      // The run's name reaches every manifest and what publishing compares.
      {"\"run\": \"1797553887615717293\"", "\"run\": \"17975/../x\"", "not decimal digits"},
      {"\"run\": \"1797553887615717293\"", "\"run\": 1797553887615717293", "not a string"},
      {"\"run\": \"1797553887615717293\",", "", "\"run\" is missing"},
      {"\"split_size\": 100", "\"split_size\": 1e2", "not an integer"},
      {"\"batch_size\": 50", "\"batch_size\": -1", "below 0"},
      {"\"counter\": 4", "\"counter\": 4294967296", "32 bits"},
      {"\"fnv1a64\": \"9ea4be0598da5198\"", "\"fnv1a64\": \"xyz\"", "16 hexadecimal"},
      {"\"wal\": null", "\"wal\": 3", "not an object"},
      {"\"first_id\": 10,", "", "\"first_id\" is missing"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.to);
    std::string edited = json;
    // The search text depends on the writer's exact spacing and key order. If that changes, the
    // assertion stops here instead of testing an unedited plan, which would be accepted.
    const size_t at = edited.find(edit.from);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, edit.from.size(), edit.to);
    Result<Plan> read = planFromJson(edited);
    ASSERT_FALSE(read);
    // Matching the message shows that the plan was refused for the intended reason and not by some
    // other check that the edit happened to trip.
    EXPECT_NE(read.error().message.find(edit.message), std::string::npos) << read.error().message;
  }
}

TEST(PlanJson, RefusesOtherDocumentsWithoutExhaustingTheStack) {
  for (const char* other : {"", "[]", "null", "{}"}) EXPECT_FALSE(planFromJson(other)) << other;
  // The brackets balance, so this is well-formed JSON and the depth alone is on trial: a parser
  // recursing once per level without a limit would need a million stack frames.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  EXPECT_FALSE(planFromJson(deep));
}

}  // namespace
