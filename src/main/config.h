// Decoding of config.json into its record.
#pragma once

#include <string_view>

#include "base/error.h"
#include "records/config.h"

// Decodes config.json. Errors describe the fault for
// "Error parsing config.json: %v".
Result<Config> decodeConfig(std::string_view json);
