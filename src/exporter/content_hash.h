// The content hash a manifest keeps of every file: XXH3 with 128 bits, as
// 32 lower-case hexadecimal digits. It tells whether new bytes are the ones
// already on disk without reading the old file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Bytes and their hash, what the unchanged check compares.
struct ContentDigest {
  int64_t size = 0;
  std::string hash;
};

ContentDigest digestOf(std::string_view content);

// A hash of bytes that arrive piece by piece (the sitemap as it grows).
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void add(std::string_view piece);
  ContentDigest digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  int64_t size_ = 0;
};

// Whether `text` has the form of a hash: 32 lower-case hexadecimal digits.
bool isContentHash(std::string_view text);
