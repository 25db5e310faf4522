#include "template/html_escape.h"

#include <cstddef>

namespace {

// The replacement for a byte, or an empty view when the byte passes as is.
std::string_view entityFor(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '\'':
      return "&#39;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&#34;";
    default:
      return {};
  }
}

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view s) {
  // Copy the runs between special bytes whole; the entities are never
  // scanned again, so their own ampersands stay single.
  size_t runStart = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const std::string_view entity = entityFor(s[i]);
    if (entity.empty()) continue;
    out.append(s.data() + runStart, i - runStart);
    out.append(entity);
    runStart = i + 1;
  }
  out.append(s.data() + runStart, s.size() - runStart);
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  appendHtmlEscaped(out, s);
  return out;
}
