// The images and snippet columns carry scraped JSON. A document decodes in
// every part or leaves its fields empty; the input is tried as both kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "database/snippet_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view json(reinterpret_cast<const char*>(data), size);

  std::vector<Image> images;
  if (!decodeImages(json, images) && !images.empty()) std::abort();

  SnippetData snippet;
  if (!decodeSnippet(json, snippet) &&
      !(snippet.RelatedKW.empty() && snippet.Description.empty())) {
    std::abort();
  }
  return 0;
}
