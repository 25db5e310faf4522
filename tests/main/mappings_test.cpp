/*
 * Writes small CSV files below a temporary project root and reads them back through readCreateCsv.
 * The fixture sets the root, which is shared by the whole process, before each test and resets it
 * afterwards. Accepted files are compared as plain lists of strings, refused ones by their exact
 * message, which for CSV faults is the reader's own text behind a prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/project_path.h"
#include "main/mappings.h"
#include "support/project.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// SetUp must run before any read, because file names are resolved against the project root it
// sets. TearDown replaces that root so that no later test looks inside this one's folder.
class ReadCreateCsvTest : public ::testing::Test {
 protected:
  void SetUp() override { setProjectRoot(dir_.path().string()); }
  void TearDown() override { setProjectRoot(""); }

  // Writes the content and reads it by its relative name, so both sides meet only if readCreateCsv
  // starts from the project root. The table tests reuse the default name, and each row overwrites
  // the file of the row before.
  Result<std::vector<Mapping>> read(const std::string& content,
                                    const std::string& file = "CREATE.csv") {
    writeFile(dir_.path() / file, content);
    return readCreateCsv(file);
  }

  TempDir dir_;
};

// Flattens each mapping to bucket, foldering and name in this fixed order, whatever the column
// order in the file, so a whole result can be compared at once.
std::vector<std::vector<std::string>> fields(const std::vector<Mapping>& mappings) {
  std::vector<std::vector<std::string>> out;
  for (const Mapping& m : mappings) out.push_back({m.Bucket, m.Foldering, m.Name});
  return out;
}

TEST_F(ReadCreateCsvTest, FindsColumnsAndTrimsValues) {
  struct Case {
    const char* label;
    std::string content;
    std::vector<std::vector<std::string>> expected;
  };
  // Header cells are matched without regard to case or surrounding spaces. With two name columns
  // the right one counts, which gives second and not first. Values are trimmed after unquoting,
  // and Unicode spaces go too: C2 A0 is a no-break space and E2 80 83 an em space.
  const std::vector<Case> cases = {
      {"plain",
       "bucket,foldering,name\nb1,f1,Ann\nb2,f2,Bob\n",
       {{"b1", "f1", "Ann"}, {"b2", "f2", "Bob"}}},
      {"any case and order, spaces around header cells",
       "Name, FOLDERING ,extra,  Bucket \nAnn,f1,x,b1\n",
       {{"b1", "f1", "Ann"}}},
      {"rightmost duplicate wins",
       "name,bucket,foldering,name\nfirst,b,f,second\n",
       {{"b", "f", "second"}}},
      {"values trimmed, case kept, quoted comma kept",
       "bucket,foldering,name\n  My-Bucket \t,\" f,1 \",\xC2\xA0"
       "Ann Lee\xE2\x80\x83\n",
       {{"My-Bucket", "f,1", "Ann Lee"}}},
      {"empty values", "bucket,foldering,name\n,,\n", {{"", "", ""}}},
      {"blank lines ignored",
       "bucket,foldering,name\n\nb1,f1,n1\n\n\nb2,f2,n2\n",
       {{"b1", "f1", "n1"}, {"b2", "f2", "n2"}}},
      {"byte-order mark before another column",
       "\xEF\xBB\xBF"
       "id,bucket,foldering,name\n1,b,f,n\n",
       {{"b", "f", "n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Result<std::vector<Mapping>> mappings = read(c.content);
    ASSERT_TRUE(mappings) << mappings.error().message;
    EXPECT_EQ(fields(*mappings), c.expected);
  }
}

// The check for data rows comes before the one for columns, so an empty file is not reported as
// lacking columns. A byte-order mark sticks to the first header cell: in front of bucket it hides
// a required column, in front of an unused one it does no harm.
TEST_F(ReadCreateCsvTest, RefusesUnusableFiles) {
  const std::string missing = "CSV missing required columns (bucket, foldering, name)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "CSV has no data rows"},
      {"\n\n", "CSV has no data rows"},
      {"bucket,foldering,name\n", "CSV has no data rows"},
      {"bucket,name\nb,n\n", missing},
      {"\xEF\xBB\xBF"
       "bucket,foldering,name\nb,f,n\n",
       missing},
      {"buckets,foldering,name\nb,f,n\n", missing},
      {"bucket,foldering,name\nb,f\n",
       "error reading CSV: record on line 2: wrong number of fields"},
      {"bucket,foldering,name\nb,f,n\nb2,f2\n",
       "error reading CSV: record on line 3: wrong number of fields"},
      {"bucket,foldering,name\nb,f\"x,n\n",
       "error reading CSV: parse error on line 2, column 4: bare \" in non-quoted-field"},
  };
  for (const auto& [content, message] : cases) {
    SCOPED_TRACE(content);
    Result<std::vector<Mapping>> mappings = read(content);
    ASSERT_FALSE(mappings);
    EXPECT_EQ(mappings.error().message, message);
  }
}

TEST_F(ReadCreateCsvTest, PathIsTakenBelowTheProjectRoot) {
  Result<std::vector<Mapping>> mappings = read("bucket,foldering,name\nb,f,n\n", "lists/sites.csv");
  ASSERT_TRUE(mappings) << mappings.error().message;
  EXPECT_EQ(mappings->size(), 1u);

  // A leading slash does not escape the root.
  writeFile(dir_.path() / "abs.csv", "bucket,foldering,name\nb,f,n\n");
  EXPECT_TRUE(readCreateCsv("/abs.csv"));
}

// The folder sub does not exist. The message must show the path with sub/.. already resolved, not
// as it was passed in.
TEST_F(ReadCreateCsvTest, MissingFileNamesTheJoinedPath) {
  Result<std::vector<Mapping>> mappings = readCreateCsv("sub/../nothing.csv");
  ASSERT_FALSE(mappings);
  EXPECT_EQ(mappings.error().message, "cannot open " +
                                          testing_support::printedPath(dir_.path(), "nothing.csv") +
                                          ": No such file or directory");
}

}  // namespace
