/*
 * Hashes bytes given whole or in pieces with 128-bit XXH3; the same bytes give the same size and
 * hash either way.
 */
#include "exporter/content_hash.h"

// The whole library is compiled into this file: no library to link, on any
// system.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

std::string hexOf(XXH128_hash_t hash) {
  XXH128_canonical_t canonical;
  // The canonical form has one byte order on every machine, so the text does not depend on the
  // CPU.
  XXH128_canonicalFromHash(&canonical, hash);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * sizeof canonical.digest, '0');
  for (size_t i = 0; i < sizeof canonical.digest; ++i) {
    // High half first: byte 0x3A becomes "3a".
    hex[2 * i] = kDigits[canonical.digest[i] >> 4];
    hex[2 * i + 1] = kDigits[canonical.digest[i] & 15];
  }
  return hex;
}

}  // namespace

ContentDigest digestOf(std::string_view content) {
  return ContentDigest{static_cast<int64_t>(content.size()),
                       hexOf(XXH3_128bits(content.data(), content.size()))};
}

struct ContentHasher::State {
  XXH3_state_t xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
  // XXH3 needs this reset before the first update.
  XXH3_128bits_reset(&state_->xxh);
}

// Defined here because unique_ptr can delete State only where it is complete.
ContentHasher::~ContentHasher() = default;

void ContentHasher::add(std::string_view piece) {
  XXH3_128bits_update(&state_->xxh, piece.data(), piece.size());
  size_ += static_cast<int64_t>(piece.size());
}

ContentDigest ContentHasher::digest() const {
  // Leaves the state unchanged, so more pieces may follow.
  return ContentDigest{size_, hexOf(XXH3_128bits_digest(&state_->xxh))};
}

bool isContentHash(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    // Upper case is refused: hexOf never writes it.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
