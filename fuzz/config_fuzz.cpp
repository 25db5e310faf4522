// config.json edited by hand: decoding gives a record or a described fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view json(reinterpret_cast<const char*>(data), size);
  auto config = decodeConfig(json);
  if (!config) {
    if (config.error().message.empty()) std::abort();
    return 0;
  }
  std::string endpoint = storageEndpoint(*config);
  if (endpoint.empty() || endpoint.back() == '/') std::abort();
  return 0;
}
