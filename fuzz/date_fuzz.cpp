// Creation times as databases hold them. The stream's normalisation either
// leaves the text alone or writes RFC 3339, which it reads back unchanged;
// parseTime and the display date accept any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "database/date_normalize.h"
#include "text/parse_time.h"
#include "text/format_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)isDateTypeName(text);

  std::string normalized = "untouched";
  if (normalizeDateText(text, normalized)) {
    std::string again;
    if (!normalizeDateText(normalized, again) || again != normalized) std::abort();
  } else if (normalized != "untouched") {
    std::abort();
  }

  ParsedTime t = parseTime(text);
  if (t.utc) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
        t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 || t.nanosecond < 0 ||
        t.nanosecond > 999'999'999) {
      std::abort();
    }
  }
  std::string shown = formatDate(text);
  if (shown.size() < 12) std::abort();  // "Mon DD, YYYY" at the least
  return 0;
}
