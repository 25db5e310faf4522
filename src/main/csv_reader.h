// A reader for comma-separated records (RFC 4180). Fields may be quoted; a
// quoted field may hold commas, line breaks and doubled quotes. Records end
// at "\n" or "\r\n"; empty lines are skipped; white space around fields is
// kept; every record must have as many fields as the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

using CsvRecord = std::vector<std::string>;

// Reads every record of the text. The error message names the line and,
// for a quoting fault, the 1-based byte column where it was found, e.g.
// "parse error on line 2, column 5: bare \" in non-quoted-field".
Result<std::vector<CsvRecord>> readCsvRecords(std::string_view text);
