// A plan: where each CREATE.csv row's chunk begins in the article stream,
// how many articles it holds, and what the plan was made from, so that a
// task can export a range of rows without streaming from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a file looked like when the plan was made. `counter` is the change
// counter of a database's header (bytes 24 to 27, raised by every commit)
// or, for a -wal file, the checkpoint sequence of its header (bytes 12 to
// 15); 0 for a file too short to hold one.
struct FileFingerprint {
  int64_t size = 0;
  int64_t modified = 0;
  uint32_t counter = 0;

  bool operator==(const FileFingerprint&) const = default;
};

struct PlanDatabase {
  std::string name;  // a file name in the data folder
  FileFingerprint file;
  std::optional<FileFingerprint> wal;  // its -wal file, when there was one
};

// A row of CREATE.csv that receives articles: its chunk begins at the
// first row of `database` whose id is at least `firstId`.
struct PlanRow {
  std::string database;
  int64_t firstId = 1;
  int64_t articles = 0;
};

struct Plan {
  std::string createCsv;  // as given to the plan, relative to the project root
  int64_t csvSize = 0;
  uint64_t csvDigest = 0;
  size_t csvRows = 0;
  int64_t splitSize = 0;        // the split size the chunks were cut by
  int64_t configSplitSize = 0;  // config.json's split_size then
  int64_t batchSize = 0;        // config.json's memory.batch_size then
  // The name of the run the plan marked (decimal digits), which every
  // task's manifests carry; "" when the project keeps no manifests.
  std::string run;
  std::vector<PlanDatabase> databases;  // in stream order
  std::vector<PlanRow> rows;            // rows 0 to rows.size()-1; the others are skipped
  int64_t totalArticles = 0;
};
