// CREATE.csv as operators save it from spreadsheets: the reader either
// returns records that all have the first record's width, or an error that
// names a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto records = readCsvRecords(text);
  if (!records) {
    if (records.error().message.find("line ") == std::string_view::npos) std::abort();
    return 0;
  }
  size_t bytes = 0;
  for (const CsvRecord& record : *records) {
    if (record.size() != records->front().size()) std::abort();
    for (const auto& field : record) bytes += field.size();
  }
  if (bytes > size) std::abort();  // a field never holds more than the text
  return 0;
}
