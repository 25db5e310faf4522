#include "text/html_escape.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// For every byte value, the index of its entity in kEntities, or 0 when the
// byte passes unchanged. A table lookup per byte keeps the scan of long
// paragraphs branch-light.
constexpr std::string_view kEntities[] = {"", "&amp;", "&#39;", "&lt;", "&gt;", "&#34;"};

constexpr std::array<unsigned char, 256> makeEntityIndex() {
  std::array<unsigned char, 256> index{};
  index[static_cast<unsigned char>('&')] = 1;
  index[static_cast<unsigned char>('\'')] = 2;
  index[static_cast<unsigned char>('<')] = 3;
  index[static_cast<unsigned char>('>')] = 4;
  index[static_cast<unsigned char>('"')] = 5;
  return index;
}

constexpr std::array<unsigned char, 256> kEntityIndex = makeEntityIndex();

// Sixteen bytes compared at once with the compiler's portable vector
// extension (SSE2 on x86-64, NEON on ARM).
using Block = unsigned char __attribute__((vector_size(16)));

bool blockHasSpecialByte(const unsigned char* bytes) {
  Block block;
  std::memcpy(&block, bytes, sizeof block);
  const auto hits =
      (block == '&') | (block == '\'') | (block == '<') | (block == '>') | (block == '"');
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view s) {
  // Copy the runs between special bytes whole; the entities are never
  // scanned again, so their own ampersands stay single.
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(s.data());
  const size_t size = s.size();
  size_t runStart = 0;
  size_t i = 0;
  while (i < size) {
    // Most text has long stretches without a special byte: skip them a
    // block at a time, and look byte by byte only where a block has one.
    if (size - i >= sizeof(Block) && !blockHasSpecialByte(begin + i)) {
      i += sizeof(Block);
      continue;
    }
    const size_t blockEnd = std::min(size, i + sizeof(Block));
    for (; i < blockEnd; ++i) {
      const unsigned char entity = kEntityIndex[begin[i]];
      if (entity == 0) continue;
      out.append(s.data() + runStart, i - runStart);
      out.append(kEntities[entity]);
      runStart = i + 1;
    }
  }
  out.append(s.data() + runStart, size - runStart);
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  appendHtmlEscaped(out, s);
  return out;
}
