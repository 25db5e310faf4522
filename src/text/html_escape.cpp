#include "text/html_escape.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/cpu_features.h"
#include "text/byte_block.h"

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

bool blockHasSpecialByte(const unsigned char* bytes) {
  const ByteBlock block = loadByteBlock(bytes);
  return anyByteHit((block == '&') | (block == '\'') | (block == '<') | (block == '>') |
                    (block == '"'));
}

// The first special byte in [p, end), or end.
const unsigned char* findSpecialPortable(const unsigned char* p, const unsigned char* end) {
  // Most text has long stretches without a special byte: skip them a block
  // at a time, and look byte by byte only where a block has one.
  while (end - p >= static_cast<ptrdiff_t>(sizeof(ByteBlock)) && !blockHasSpecialByte(p)) {
    p += sizeof(ByteBlock);
  }
  while (p != end && kEntityIndex[*p] == 0) ++p;
  return p;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The special bytes of a 32-byte block, one bit each.
__attribute__((target("avx2"))) unsigned specialMask32(const unsigned char* p) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hits = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('&')),
                      _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\''))),
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('<')),
                                      _mm256_cmpeq_epi8(block, _mm256_set1_epi8('>'))),
                      _mm256_cmpeq_epi8(block, _mm256_set1_epi8('"'))));
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

// The same for a 16-byte block.
__attribute__((target("avx2"))) unsigned specialMask16(const unsigned char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8('\''))),
                   _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('>'))),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The same 32 bytes at a time, with the exact place of the first hit. The
// bytes after the last whole block are looked at with one more load that
// ends where the text ends, overlapping bytes already looked at (masked
// off), rather than one at a time: titles and addresses are short, and
// their last bytes were most of the work.
__attribute__((target("avx2"))) const unsigned char* findSpecialAvx2(const unsigned char* p,
                                                                     const unsigned char* end) {
  const unsigned char* const begin = p;
  while (end - p >= 32) {
    if (const unsigned mask = specialMask32(p)) return p + __builtin_ctz(mask);
    p += 32;
  }
  if (p == end) return end;
  const ptrdiff_t size = end - begin;
  if (size >= 32) {
    const unsigned char* last = end - 32;
    const unsigned mask = specialMask32(last) >> (p - last);
    return mask != 0 ? p + __builtin_ctz(mask) : end;
  }
  if (size >= 16) {
    if (const unsigned mask = specialMask16(p)) return p + __builtin_ctz(mask);
    const unsigned char* last = end - 16;
    const unsigned mask = specialMask16(last) >> (p + 16 - last);
    return mask != 0 ? p + 16 + __builtin_ctz(mask) : end;
  }
  return findSpecialPortable(p, end);
}
#endif

const unsigned char* findSpecial(const unsigned char* p, const unsigned char* end) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const auto best = cpuHasAvx2() ? findSpecialAvx2 : findSpecialPortable;
  return best(p, end);
#else
  return findSpecialPortable(p, end);
#endif
}

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view s) {
  // Copy the runs between special bytes whole; the entities are never
  // scanned again, so their own ampersands stay single.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* const end = p + s.size();
  const unsigned char* run = p;
  for (;;) {
    p = findSpecial(p, end);
    if (p == end) break;
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    out.append(kEntities[kEntityIndex[*p]]);
    run = ++p;
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
}

bool hasHtmlSpecial(std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* const end = p + s.size();
  return findSpecial(p, end) != end;
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  appendHtmlEscaped(out, s);
  return out;
}
