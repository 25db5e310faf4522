/*
 * Feeds whole texts to readCsvRecords and compares either the records or the exact error message.
 * Line ends, blank lines and quoting are covered by the first table, the position given in each
 * message by the second. Both the texts and the messages are literal, so a change in how lines or
 * columns are counted shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/csv_reader.h"

namespace {

struct Readable {
  const char* label;
  std::string input;
  std::vector<CsvRecord> records;
};

// A carriage return is dropped before a line feed or at the end of input, even inside quotes,
// where CR LF becomes LF; elsewhere it stays in the field. Only lines with nothing on them are
// skipped, so two commas still give three empty fields.
TEST(CsvReaderTest, ReadsRecords) {
  const std::vector<Readable> cases = {
      {"empty input", "", {}},
      {"line feeds", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}},
      {"carriage return and line feed", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"no final line feed", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"carriage return before the end", "a,b\r", {{"a", "b"}}},
      {"lone carriage return inside a field", "a\rb,c\n", {{"a\rb", "c"}}},
      {"empty lines skipped", "\n\na,b\n\n\r\n\nc,d\n\n", {{"a", "b"}, {"c", "d"}}},
      {"white space kept", " a , b \n", {{" a ", " b "}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
      {"quoted fields", "\"x,y\",\"say \"\"hi\"\"\",\"\"\n", {{"x,y", "say \"hi\"", ""}}},
      {"line breaks inside quotes", "\"l1\r\nl2\n\nl4\",z\n", {{"l1\nl2\n\nl4", "z"}}},
      {"quoted field at the end of input", "\"a\"", {{"a"}}},
      {"no comment lines", "#x,y\n", {{"#x", "y"}}},
      {"byte-order mark kept",
       "\xEF\xBB\xBF"
       "bucket,name\n",
       {{"\xEF\xBB\xBF"
         "bucket",
         "name"}}},
  };
  for (const Readable& c : cases) {
    SCOPED_TRACE(c.label);
    Result<std::vector<CsvRecord>> records = readCsvRecords(c.input);
    ASSERT_TRUE(records) << records.error().message;
    EXPECT_EQ(*records, c.records);
  }
}

TEST(CsvReaderTest, FaultsNameLineAndColumn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\"b,c\n", "parse error on line 1, column 2: bare \" in non-quoted-field"},
      {"x,y\na,b \"c\"\n", "parse error on line 2, column 5: bare \" in non-quoted-field"},
      {"a, \"b\"\n", "parse error on line 1, column 4: bare \" in non-quoted-field"},
      {"\"a\"b,c\n", "parse error on line 1, column 3: extraneous or missing \" in quoted-field"},
      {"\"a\" \n", "parse error on line 1, column 3: extraneous or missing \" in quoted-field"},
      {"\"a", "parse error on line 1, column 3: extraneous or missing \" in quoted-field"},
      {"a,\"b\nc\"d,e\n",
       "record on line 1; parse error on line 2, column 2: extraneous or missing \" in "
       "quoted-field"},
      {"a,b\n\"d\n\n,e",
       "record on line 2; parse error on line 4, column 3: extraneous or missing \" in "
       "quoted-field"},
      {"\"a\nb\",c\nd\"e,f\n", "parse error on line 3, column 2: bare \" in non-quoted-field"},
      {"a,b\nc\n", "record on line 2: wrong number of fields"},
      {"a,b\n\n\nc,d,e\n", "record on line 4: wrong number of fields"},
      {"a,b\n\"x\ny\",z,w\n", "record on line 2: wrong number of fields"},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(input);
    Result<std::vector<CsvRecord>> records = readCsvRecords(input);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().message, message);
  }
}

}  // namespace
