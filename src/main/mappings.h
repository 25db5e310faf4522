// The sites to build, one per data row of CREATE.csv.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

struct Mapping {
  std::string Bucket;
  std::string Foldering;
  std::string Name;
};

// Reads projectPath(file). The header row names the columns bucket,
// foldering and name in any letter case and order (the rightmost of two
// equal names counts); every value is trimmed of surrounding white space.
Result<std::vector<Mapping>> readCreateCsv(const std::string& file);
