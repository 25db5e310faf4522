/*
 * Takes one file through reading, CSV splitting, column lookup and row copying, and returns at the
 * first stage that fails. The column positions found in the header drive the copying, so each
 * record must reach as far as those columns.
 */
#include "main/mappings.h"

#include <cerrno>

#include "base/platform.h"
#include "base/project_path.h"
#include "main/csv_reader.h"
#include "main/lower_case.h"
#include "main/read_file.h"
#include "text/text.h"

Result<std::vector<Mapping>> readCreateCsv(const std::string& file) {
  const std::string path = projectPath({file});
  const int fd = platform::openForReading(path);
  if (fd < 0) return fail("cannot open " + path + ": " + platform::systemMessage(errno));
  Result<std::string> text = readAllFromDescriptor(fd);
  // Closed before the result is checked, so a failed read does not leak the descriptor.
  platform::closeFile(fd);
  if (!text) return std::unexpected(wrapError("error reading CSV", text.error()));

  Result<std::vector<CsvRecord>> records = readCsvRecords(*text);
  if (!records) return std::unexpected(wrapError("error reading CSV", records.error()));
  // The header counts as a record, so a file with data has at least two.
  if (records->size() < 2) return fail("CSV has no data rows");

  const CsvRecord& header = records->front();
  int bucketIdx = -1, folderingIdx = -1, nameIdx = -1;
  for (size_t i = 0; i < header.size(); ++i) {
    // Kept in a variable because cell is only a view of these characters.
    const std::string lowered = toLowerCase(header[i]);
    const std::string_view cell = trimWhiteSpace(lowered);
    if (cell == "bucket") bucketIdx = static_cast<int>(i);
    if (cell == "foldering") folderingIdx = static_cast<int>(i);
    if (cell == "name") nameIdx = static_cast<int>(i);
  }
  // Rules out -1, the mark for a column not found, before the indexes are cast to size_t.
  if (bucketIdx < 0 || folderingIdx < 0 || nameIdx < 0) {
    return fail("CSV missing required columns (bucket, foldering, name)");
  }

  std::vector<Mapping> mappings;
  mappings.reserve(records->size() - 1);
  for (size_t row = 1; row < records->size(); ++row) {
    const CsvRecord& record = (*records)[row];
    mappings.push_back({std::string(trimWhiteSpace(record[static_cast<size_t>(bucketIdx)])),
                        std::string(trimWhiteSpace(record[static_cast<size_t>(folderingIdx)])),
                        std::string(trimWhiteSpace(record[static_cast<size_t>(nameIdx)]))});
  }
  return mappings;
}
