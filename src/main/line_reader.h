// Answers typed on standard input, one line at a time.
#pragma once

#include <string>

// Reads a descriptor in blocks and hands out lines; text typed ahead stays
// buffered for the following calls.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its line feed: the text up to the next "\n" or up
  // to the end of input. After the end of input, or after a read error,
  // every call returns "".
  std::string readLine();

 private:
  int fd_;
  std::string buffer_;
  size_t start_ = 0;
  bool ended_ = false;
};
