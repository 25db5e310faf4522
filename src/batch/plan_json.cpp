/*
 * Turns a plan into JSON text and back. Writing trusts the plan it is given, while reading checks
 * each member's presence, type and range, then the order of databases and rows, and last the
 * counts as a whole. Small readers return a Result whose error names the member, and planFromJson
 * passes on the first one. The databases are read before the rows, since each row is looked up
 * among them. A member added to the writer needs a matching reader, and a required one makes older
 * plan files unreadable.
 */
#include "batch/plan_json.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cinttypes>
#include <cstdio>

#include "database/data_folder.h"

namespace {

// Compared as a whole when a plan is read, so changing this text makes every plan file written
// before unreadable.
constexpr std::string_view kFormat = "snipsite-plan 1";

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void writeKey(Writer& writer, const char* key) { writer.Key(key); }

// Passes the length, so a zero byte inside the text does not cut it short.
void writeString(Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Writes the three members that fingerprint() requires when the plan is read back.
void writeFingerprint(Writer& writer, const FileFingerprint& file) {
  writer.StartObject();
  writeKey(writer, "size");
  writer.Int64(file.size);
  writeKey(writer, "modified");
  writer.Int64(file.modified);
  writeKey(writer, "counter");
  writer.Uint(file.counter);
  writer.EndObject();
}

// Sixteen digits and the closing zero fill the 17 bytes. The padding keeps the length fixed, as
// planFromJson demands: 255 becomes "00000000000000ff". A digest can exceed the largest int64_t,
// which integer() could not read back as a number.
std::string hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Reading: every member is required and of one type; the error names it.
using Value = rapidjson::Value;

// The value passed in must already be known to be a JSON object, so callers test IsObject first.
// The pointer leads into the parsed document and is valid only while that lives.
Result<const Value*> member(const Value& object, const char* key) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd()) return fail(std::string("\"") + key + "\" is missing");
  return &found->value;
}

// Accepts `least` itself; INT64_MIN as `least` therefore sets no lower bound. IsInt64 refuses
// fractions, numbers written like 1.0, and values too large for int64_t.
Result<int64_t> integer(const Value& object, const char* key, int64_t least) {
  Result<const Value*> value = member(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->IsInt64()) return fail(std::string("\"") + key + "\" is not an integer");
  const int64_t number = (*value)->GetInt64();
  if (number < least) {
    return fail(std::string("\"") + key + "\" is " + std::to_string(number) + ", below " +
                std::to_string(least));
  }
  return number;
}

// Copies by length, so a zero byte within the string survives and plainDatabaseName can refuse it.
Result<std::string> text(const Value& object, const char* key) {
  Result<const Value*> value = member(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->IsString()) return fail(std::string("\"") + key + "\" is not a string");
  return std::string((*value)->GetString(), (*value)->GetStringLength());
}

Result<FileFingerprint> fingerprint(const Value& value) {
  if (!value.IsObject()) return fail("a file's fingerprint is not an object");
  FileFingerprint file;
  Result<int64_t> size = integer(value, "size", 0);
  if (!size) return std::unexpected(size.error());
  // The time may be any 64-bit value, negative ones included, as it is only compared for equality.
  Result<int64_t> modified = integer(value, "modified", INT64_MIN);
  if (!modified) return std::unexpected(modified.error());
  Result<int64_t> counter = integer(value, "counter", 0);
  if (!counter) return std::unexpected(counter.error());
  // Read as 64 bits and checked before the cast, which would otherwise drop the high bits:
  // 4294967295 passes, 4294967296 is refused and does not become 0.
  if (*counter > UINT32_MAX) return fail("\"counter\" does not fit in 32 bits");
  file.size = *size;
  file.modified = *modified;
  file.counter = static_cast<uint32_t>(*counter);
  return file;
}

// A database must be a file directly in the data folder: a name with a
// separator, a drive or a way up would make a task read another file.
bool plainDatabaseName(const std::string& name) {
  // "." and ".." hold none of the characters refused below, so they are tested by themselves.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Both kinds of slash are refused on every platform, so a plan is judged alike wherever it is
    // read.
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return isDatabaseFileName(name);
}

// Builds one entry of the database list, refusing a bad name before its fingerprints are looked
// at.
Result<PlanDatabase> database(const Value& value) {
  if (!value.IsObject()) return fail("a database is not an object");
  PlanDatabase db;
  Result<std::string> name = text(value, "name");
  if (!name) return std::unexpected(name.error());
  if (!plainDatabaseName(*name)) {
    return fail("database \"" + *name + "\" is not a database file of the data folder");
  }
  db.name = *name;
  Result<const Value*> file = member(value, "file");
  if (!file) return std::unexpected(file.error());
  Result<FileFingerprint> fileFingerprint = fingerprint(**file);
  if (!fileFingerprint) return std::unexpected(fileFingerprint.error());
  db.file = *fileFingerprint;
  Result<const Value*> wal = member(value, "wal");
  if (!wal) return std::unexpected(wal.error());
  // null records that there was no -wal file. The member itself must be there, so leaving it out
  // is an error and not another way to say so.
  if (!(*wal)->IsNull()) {
    Result<FileFingerprint> walFingerprint = fingerprint(**wal);
    if (!walFingerprint) return std::unexpected(walFingerprint.error());
    db.wal = *walFingerprint;
  }
  return db;
}

// The chunks must be those of one stream cut by the split size: every row
// but the last full, none empty, each beginning after the one above, and
// the articles past the last row only when every row is planned.
Status checkCounts(const Plan& plan, const std::vector<size_t>& rowDatabases, int64_t skipped) {
  // The sum cannot wrap where size_t has 64 bits: planFromJson has already refused either count
  // when it is above csvRows, which came from an int64_t.
  if (plan.rows.size() + static_cast<size_t>(skipped) != plan.csvRows) {
    return fail(std::to_string(plan.rows.size()) + " planned and " + std::to_string(skipped) +
                " skipped rows do not make the " + std::to_string(plan.csvRows) +
                " rows of the CSV");
  }
  int64_t sum = 0;
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& row = plan.rows[i];
    const bool last = i + 1 == plan.rows.size();
    // With a split size of 100, rows of 100, 100 and 40 pass; 100, 40 and 100 fail at row 1,
    // because only the last row may be short.
    if (row.articles < 1 || row.articles > plan.splitSize ||
        (!last && row.articles != plan.splitSize)) {
      return fail("row " + std::to_string(i) + " holds " + std::to_string(row.articles) +
                  " articles, which a split size of " + std::to_string(plan.splitSize) +
                  " does not give");
    }
    // Positions in the database list are compared first, and ids only within one database, since
    // ids may start over in the next. After database 0, id 9000, a row at database 1, id 1 passes,
    // while database 0, id 9000 again is refused.
    if (i > 0 &&
        (rowDatabases[i] < rowDatabases[i - 1] ||
         (rowDatabases[i] == rowDatabases[i - 1] && row.firstId <= plan.rows[i - 1].firstId))) {
      return fail("row " + std::to_string(i) + " does not begin after row " +
                  std::to_string(i - 1));
    }
    sum += row.articles;  // at most split size per row, checked above
    if (sum < 0) return fail("the rows hold more articles than can be counted");
  }
  const bool allPlanned = skipped == 0;
  const bool lastFull = !plan.rows.empty() && plan.rows.back().articles == plan.splitSize;
  // Articles beyond the rows can exist only when no row was left to take them. With a split size
  // of 100 and three full rows, a total of 350 passes if the CSV has three rows. It fails if a
  // fourth was skipped, which would have taken the other 50, or if the last row held 40, which had
  // space left.
  if (plan.totalArticles < sum || (plan.totalArticles > sum && !(allPlanned && lastFull))) {
    return fail("the total of " + std::to_string(plan.totalArticles) +
                " articles does not fit the rows' " + std::to_string(sum));
  }
  return {};
}

}  // namespace

// Checks nothing itself, and the order of the members matters only to someone reading the file.
// The text ends in a newline.
std::string planToJson(const Plan& plan) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  writeKey(writer, "format");
  writeString(writer, std::string(kFormat));
  writeKey(writer, "create_csv");
  writer.StartObject();
  writeKey(writer, "path");
  writeString(writer, plan.createCsv);
  writeKey(writer, "size");
  writer.Int64(plan.csvSize);
  writeKey(writer, "fnv1a64");
  writeString(writer, hex64(plan.csvDigest));
  writeKey(writer, "rows");
  // Goes through integer() when read back, so a count above the int64_t range would be refused
  // there.
  writer.Uint64(plan.csvRows);
  writer.EndObject();
  writeKey(writer, "split_size");
  writer.Int64(plan.splitSize);
  writeKey(writer, "config_split_size");
  writer.Int64(plan.configSplitSize);
  writeKey(writer, "batch_size");
  writer.Int64(plan.batchSize);
  writeKey(writer, "run");
  writeString(writer, plan.run);
  writeKey(writer, "databases");
  writer.StartArray();
  for (const PlanDatabase& db : plan.databases) {
    writer.StartObject();
    writeKey(writer, "name");
    writeString(writer, db.name);
    writeKey(writer, "file");
    writeFingerprint(writer, db.file);
    writeKey(writer, "wal");
    // The member is written in both cases, because database() refuses an entry without it.
    if (db.wal) {
      writeFingerprint(writer, *db.wal);
    } else {
      writer.Null();
    }
    writer.EndObject();
  }
  writer.EndArray();
  writeKey(writer, "rows");
  writer.StartArray();
  for (const PlanRow& row : plan.rows) {
    writer.StartObject();
    writeKey(writer, "database");
    writeString(writer, row.database);
    writeKey(writer, "first_id");
    writer.Int64(row.firstId);
    writeKey(writer, "articles");
    writer.Int64(row.articles);
    writer.EndObject();
  }
  writer.EndArray();
  writeKey(writer, "skipped_rows");
  // An unsigned subtraction: the plan must not hold more rows than the CSV, or this wraps to a
  // huge number.
  writer.Uint64(plan.csvRows - plan.rows.size());
  writeKey(writer, "total_articles");
  writer.Int64(plan.totalArticles);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Fills the plan member by member and returns at the first error, so a caller never gets a
// half-read plan.
Result<Plan> planFromJson(std::string_view json) {
  rapidjson::Document document;
  // Iterative, so that deep nesting cannot exhaust the stack.
  document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                 rapidjson::kParseStopWhenDoneFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    return fail(std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                " at byte " + std::to_string(document.GetErrorOffset()));
  }
  if (!document.IsObject()) return fail("not a JSON object");
  // Checked before the other members, so a file in another format is refused for its format and
  // not for some member it lacks.
  Result<std::string> format = text(document, "format");
  if (!format) return std::unexpected(format.error());
  if (*format != kFormat)
    return fail("format \"" + *format + "\" is not \"" + std::string(kFormat) + "\"");

  Plan plan;
  Result<const Value*> csv = member(document, "create_csv");
  if (!csv) return std::unexpected(csv.error());
  if (!(*csv)->IsObject()) return fail("\"create_csv\" is not an object");
  Result<std::string> csvPath = text(**csv, "path");
  if (!csvPath) return std::unexpected(csvPath.error());
  Result<int64_t> csvSize = integer(**csv, "size", 0);
  if (!csvSize) return std::unexpected(csvSize.error());
  Result<std::string> digest = text(**csv, "fnv1a64");
  if (!digest) return std::unexpected(digest.error());
  // Exactly what hex64 writes, lower case only. After this check stoull below can neither throw
  // nor overflow, since 16 hexadecimal digits fill 64 bits at most.
  if (digest->size() != 16 || digest->find_first_not_of("0123456789abcdef") != std::string::npos) {
    return fail("\"fnv1a64\" is not 16 hexadecimal digits");
  }
  Result<int64_t> csvRows = integer(**csv, "rows", 0);
  if (!csvRows) return std::unexpected(csvRows.error());
  plan.createCsv = *csvPath;
  plan.csvSize = *csvSize;
  plan.csvDigest = std::stoull(*digest, nullptr, 16);
  plan.csvRows = static_cast<size_t>(*csvRows);

  // At least 1, because makePlan replaces smaller configured sizes before it cuts any chunk.
  Result<int64_t> splitSize = integer(document, "split_size", 1);
  if (!splitSize) return std::unexpected(splitSize.error());
  // Any value is accepted, 0 and negative ones too: this is the configured number as it stood,
  // kept only to be compared with the configuration later.
  Result<int64_t> configSplitSize = integer(document, "config_split_size", INT64_MIN);
  if (!configSplitSize) return std::unexpected(configSplitSize.error());
  Result<int64_t> batchSize = integer(document, "batch_size", 0);
  if (!batchSize) return std::unexpected(batchSize.error());
  plan.splitSize = *splitSize;
  plan.configSplitSize = *configSplitSize;
  plan.batchSize = *batchSize;
  // The run's name goes into every manifest a task writes, and from there
  // into what publishing compares: nothing but the mark's digits.
  Result<std::string> run = text(document, "run");
  if (!run) return std::unexpected(run.error());
  // An empty name passes, as a project without manifests has one.
  if (run->find_first_not_of("0123456789") != std::string::npos) {
    return fail("\"run\" is not decimal digits");
  }
  plan.run = *run;

  Result<const Value*> databases = member(document, "databases");
  if (!databases) return std::unexpected(databases.error());
  if (!(*databases)->IsArray()) return fail("\"databases\" is not a list");
  for (const Value& value : (*databases)->GetArray()) {
    Result<PlanDatabase> db = database(value);
    if (!db) return std::unexpected(db.error());
    // The data folder lists each name once, in byte order.
    if (!plan.databases.empty() && !(plan.databases.back().name < db->name)) {
      return fail("database \"" + db->name + "\" does not follow \"" + plan.databases.back().name +
                  "\" in byte order");
    }
    // Strictly rising names also rule out duplicates, and compareDatabases needs this order to
    // walk two lists in step.
    plan.databases.push_back(std::move(*db));
  }

  Result<const Value*> rows = member(document, "rows");
  if (!rows) return std::unexpected(rows.error());
  if (!(*rows)->IsArray()) return fail("\"rows\" is not a list");
  std::vector<size_t> rowDatabases;
  for (const Value& value : (*rows)->GetArray()) {
    if (!value.IsObject()) return fail("a row is not an object");
    Result<std::string> name = text(value, "database");
    if (!name) return std::unexpected(name.error());
    // Finds the row's database by its position in the list. The position is kept in rowDatabases,
    // in step with plan.rows, so that checkCounts can compare the order of rows.
    size_t index = 0;
    while (index < plan.databases.size() && plan.databases[index].name != *name) ++index;
    if (index == plan.databases.size()) {
      return fail("row " + std::to_string(plan.rows.size()) + " begins in database \"" + *name +
                  "\", which the plan does not list");
    }
    Result<int64_t> firstId = integer(value, "first_id", 1);
    if (!firstId) return std::unexpected(firstId.error());
    // 0 gets through here and is refused by checkCounts, whose error gives the number of the row.
    Result<int64_t> articles = integer(value, "articles", 0);
    if (!articles) return std::unexpected(articles.error());
    plan.rows.push_back(PlanRow{*name, *firstId, *articles});
    rowDatabases.push_back(index);
  }
  Result<int64_t> skipped = integer(document, "skipped_rows", 0);
  if (!skipped) return std::unexpected(skipped.error());
  Result<int64_t> total = integer(document, "total_articles", 0);
  if (!total) return std::unexpected(total.error());
  plan.totalArticles = *total;
  // Must come before checkCounts, which adds the two counts and relies on neither being above
  // csvRows.
  if (plan.rows.size() > plan.csvRows || static_cast<uint64_t>(*skipped) > plan.csvRows) {
    return fail("more rows are planned or skipped than the CSV has");
  }
  // Runs last because it needs the split size, all rows, the skipped count and the total together.
  if (Status counts = checkCounts(plan, rowDatabases, *skipped); !counts) {
    return std::unexpected(counts.error());
  }
  return plan;
}
