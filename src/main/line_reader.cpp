/*
 * Serves lines from a buffer filled by block reads; start_ marks where the unread text begins.
 */
#include "main/line_reader.h"

#include "base/platform.h"

std::string LineReader::readLine() {
  for (;;) {
    size_t newline = buffer_.find('\n', start_);
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(start_, newline - start_);
      start_ = newline + 1;
      return line;
    }
    if (ended_) {
      std::string rest = buffer_.substr(start_);
      buffer_.clear();
      start_ = 0;
      return rest;
    }
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    char block[4096];
    const std::ptrdiff_t n = platform::readSome(fd_, block, sizeof block);
    if (n <= 0) {
      // Loops once more instead of returning, so that a last line without a line feed is still
      // handed out.
      ended_ = true;
      continue;
    }
    buffer_.append(block, static_cast<size_t>(n));
  }
}
