// The export run end to end: the article stream cut into one site per
// CREATE.csv row, skipped rows, the total, and the fatal ends of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_expect.h"
#include "support/project.h"

namespace {

using testing_support::Project;

// The parentheses matter: they give forty equals signs, while braces would select the
// character-list constructor and give a string of two characters.
const std::string kRule(40, '=');

// A project whose templates render without complaint, so that the exporter
// prints nothing but its completion line.
void prepare(const Project& project, int64_t splitSize, int64_t batchSize, int mappings) {
  // The JSON is glued from raw string pieces, so the final two braces close the memory object and
  // then the whole settings object.
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": )" +
                      std::to_string(splitSize) + R"(, "memory": {"batch_size": )" +
                      std::to_string(batchSize) + "}}");
  project.write("templates/article.gohtml", "page");
  project.write("templates/index.gohtml", "index");
  std::string csv = "bucket,foldering,name\n";
  // Rows are numbered from 1, so row 2 reads bucket-2,site2,Author 2. With mappings 0 the file
  // holds its header alone, which a run that reads it treats as fatal.
  for (int i = 1; i <= mappings; ++i) {
    const std::string n = std::to_string(i);
    csv += "bucket-" + n + ",site" + n + ",Author " + n + "\n";
  }
  project.write("CREATE.csv", csv);
  // Created even when a case adds no articles, because a missing data folder ends the run with an
  // error instead of an export of nothing.
  std::filesystem::create_directories(project.path("data"));
}

// Site numbers count from 1 and select the same row that prepare wrote, so siteLines(2, 1) expects
// site2, bucket-2 and Author 2 with one article.
std::string siteLines(int site, int articles) {
  const std::string n = std::to_string(site);
  return "\n[site" + n + "] Bucket: bucket-" + n + " | Name: Author " + n +
         " | Articles: " + std::to_string(articles) + "\n" +
         "Export completed for bucket: bucket-" + n + " (site" + n + ")\n";
}

// Takes the split size as configured, not the one in effect: a setting of 0 is still shown as 0
// although chunks of 5000 are cut.
std::string runHeader(int64_t splitSize, int mappings) {
  return cli_expect::summary(splitSize, "", 1) + "Found " + std::to_string(mappings) +
         " bucket mappings in CREATE.csv\nStreaming snippet articles from database...\n";
}

std::string skipped(int site) {
  return "\n[site" + std::to_string(site) + "] SKIPPED - no articles left\n";
}

// The total counts articles taken from the stream, not articles exported. With 12 articles and two
// sites of 5 it is 12, not 10.
std::string closing(int total) {
  return "\nTotal articles streamed: " + std::to_string(total) + "\n" + kRule +
         "\nAll exports completed!\n";
}

// When sites has fewer entries than mappings, the remaining rows are expected as skipped: three
// mappings with sites {3} means site1 gets 3 articles, and site2 and site3 are skipped.
struct ChunkCase {
  const char* label;
  int articles;
  int64_t splitSize;
  int64_t batchSize;
  int mappings;
  std::vector<int> sites;  // articles per exported site, in mapping order
};

TEST(ExportRunTest, CutsTheStreamIntoOneSitePerMapping) {
  const std::vector<ChunkCase> cases = {
      {"remainder becomes the next site", 12, 5, 100, 3, {5, 5, 2}},
      {"exact fit leaves a mapping skipped", 10, 5, 100, 3, {5, 5}},
      {"one short site, two skipped", 3, 5, 100, 3, {3}},
      {"articles beyond the last mapping are only counted", 12, 5, 100, 2, {5, 5}},
      {"no articles at all", 0, 5, 100, 2, {}},
      {"hand-over queue of one", 7, 3, 1, 3, {3, 3, 1}},
      {"queue smaller than a chunk", 9, 4, 2, 4, {4, 4, 1}},
      {"split size of one", 3, 1, 100, 5, {1, 1, 1}},
      {"batch size 0 delivers nothing", 6, 5, 0, 2, {}},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    prepare(project, c.splitSize, c.batchSize, c.mappings);
    // With zero articles no database is added, so that case runs on an empty data folder.
    if (c.articles > 0) project.addArticles("a.db", 1, c.articles);

    auto result = project.run();
    std::string expected = runHeader(c.splitSize, c.mappings);
    for (size_t i = 0; i < c.sites.size(); ++i) {
      expected += siteLines(static_cast<int>(i + 1), c.sites[i]);
    }
    for (int i = static_cast<int>(c.sites.size()) + 1; i <= c.mappings; ++i) expected += skipped(i);
    // A batch size of 0 streams nothing, so the total is 0 even though the database holds six
    // articles. In the other cases each article is counted, with or without a site to take it.
    expected += closing(c.batchSize == 0 ? 0 : c.articles);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
    // robots.txt stands for a built site, and the check runs both ways: a skipped mapping must not
    // leave one behind.
    for (int i = 1; i <= c.mappings; ++i) {
      const bool built = static_cast<size_t>(i) <= c.sites.size();
      EXPECT_EQ(project.exists("export/site" + std::to_string(i) + "/robots.txt"), built) << i;
    }
  }
}

TEST(ExportRunTest, EachSiteGetsTheNextArticlesInStreamOrder) {
  Project project;
  prepare(project, 4, 2, 2);
  // The database with the later ids is added first, so ids 1 to 4 reach site1 only if the files
  // are read in name order, not in order of creation.
  project.addArticles("b.db", 5, 4);
  project.addArticles("a.db", 1, 4);
  auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.err;
  for (int id = 1; id <= 8; ++id) {
    const std::string site = id <= 4 ? "site1" : "site2";
    EXPECT_TRUE(project.exists("export/" + site + "/article-" + std::to_string(id) + ".html"))
        << id;
  }
}

TEST(ExportRunTest, SplitSizeBelowOneMeansChunksOf5000) {
  Project project;
  prepare(project, 0, 1000, 3);
  // One article more than a default chunk, so the second site gets exactly one and the third
  // mapping is skipped.
  project.addArticles("a.db", 1, 5001);
  auto result = project.run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            runHeader(0, 3) + siteLines(1, 5000) + siteLines(2, 1) + skipped(3) + closing(5001));
}

TEST(ExportRunTest, MappingsComeFromTheNamedCsvBelowTheRoot) {
  Project project;
  // No mappings here: the default CREATE.csv has no data rows, so the run can succeed only by
  // reading the file named on the command line.
  prepare(project, 5, 100, 0);
  // Columns are matched by name whatever their order, case or padding, and values are trimmed even
  // inside quotes, so " one " becomes the site one.
  project.write("lists/sites.csv", "Name , FOLDERING, Bucket\n Ann ,\" one \",b-1\n");
  project.addArticles("a.db", 1, 2);
  auto result = project.run({"-create-csv", "lists/sites.csv"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, cli_expect::summary(5, "", 1, "lists/sites.csv") +
                            "Found 1 bucket mappings in lists/sites.csv\n"
                            "Streaming snippet articles from database...\n"
                            "\n[one] Bucket: b-1 | Name: Ann | Articles: 2\n"
                            "Export completed for bucket: b-1 (one)\n" +
                            closing(2));
}

TEST(ExportRunTest, UnusableCsvEndsTheRunBeforeItPrintsAnything) {
  const std::string columns = "CSV missing required columns (bucket, foldering, name)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bucket,foldering,name\n", "CSV has no data rows"},
      {"bucket,name\nb,n\n", columns},
      {"\xEF\xBB\xBF"
       "bucket,foldering,name\nb,f,n\n",
       columns},
      {"bucket,foldering,name\nb,f,n\nb2,f2\n",
       "error reading CSV: record on line 3: wrong number of fields"},
      {"bucket,foldering,name\n\"b\nx\"y,f,n\n",
       "error reading CSV: record on line 2; parse error on line 3, column 2: extraneous or "
       "missing \" in quoted-field"},
  };
  for (const auto& [csv, fault] : cases) {
    SCOPED_TRACE(csv);
    Project project;
    prepare(project, 5, 100, 1);
    // Replaces the valid file that prepare wrote. The articles added next ensure that the CSV
    // alone stops the run.
    project.write("CREATE.csv", csv);
    project.addArticles("a.db", 1, 3);
    auto result = project.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, cli_expect::summary(5, "", 1));
    cli_expect::fatalLine(result.err, "Error reading CREATE.csv: " + fault);
    EXPECT_FALSE(project.exists("export"));
  }
}

TEST(ExportRunTest, StreamFailureEndsTheRunAfterTheSitesAlreadyBuilt) {
  Project project;
  prepare(project, 5, 100, 3);
  // Ten articles fill two chunks of 5 exactly, so both sites are complete before the stream
  // reaches b.db, and no partial chunk is pending when it fails.
  project.addArticles("a.db", 1, 10);
  project.write("data/b.db", "this is not a database, only text that fills a page");
  auto result = project.run();
  EXPECT_EQ(result.status, 1);
  // Neither a skipped line for the third mapping nor the closing total may follow a failed stream.
  EXPECT_EQ(result.out, runHeader(5, 3) + siteLines(1, 5) + siteLines(2, 5));
  cli_expect::fatalLineStartingWith(result.err,
                                    "Error streaming articles: error querying database: ");
  EXPECT_TRUE(project.exists("export/site1/robots.txt"));
  EXPECT_TRUE(project.exists("export/site2/robots.txt"));
  EXPECT_FALSE(project.exists("export/site3"));
}

TEST(ExportRunTest, UnreadableDataFolderIsFatalAfterTheStreamingLine) {
  Project project;
  prepare(project, 5, 100, 2);
  // Undoes the folder made by prepare. The mappings are read first, so the full header is still
  // printed.
  std::filesystem::remove_all(project.path("data"));
  auto result = project.run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, runHeader(5, 2));
  cli_expect::fatalLineStartingWith(result.err,
                                    "Error streaming articles: error reading data folder " +
                                        project.path("data").string() + ": ");
}

TEST(ExportRunTest, SettingsWithoutASoundRunAreRefusedAtTheStart) {
  // The second split size is the largest 64-bit value. The third is far below it, so the refusal
  // must also cover sizes that fit the type but not memory.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"memory": {"batch_size": -1}})",
       "Error: memory.batch_size must not be negative (got -1)"},
      {R"({"split_size": 9223372036854775807, "memory": {"batch_size": 10}})",
       "Error: split_size 9223372036854775807 is too large: cannot reserve room for a chunk of "
       "that many articles"},
      {R"({"split_size": 4000000000000000, "memory": {"batch_size": 10}})",
       "Error: split_size 4000000000000000 is too large: cannot reserve room for a chunk of "
       "that many articles"},
  };
  for (const auto& [config, message] : cases) {
    SCOPED_TRACE(config);
    Project project;
    prepare(project, 5, 100, 1);
    project.writeConfig(config);
    auto result = project.run();
    EXPECT_EQ(result.status, 1);
    // The mappings line must be absent, which shows that the settings are refused before the CSV
    // is reported.
    EXPECT_EQ(result.out.find("Found"), std::string::npos) << result.out;
    cli_expect::fatalLine(result.err, message);
  }
}

}  // namespace
