// Console output. Every call writes its text with a single write, so lines
// printed from several threads never mix within a line.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

// Prints "YYYY/MM/DD HH:MM:SS message" in local time on standard error and
// ends the process with exit status 1.
[[noreturn]] void fatal(std::string_view message);

// Standard output held back rather than written: the lines of a site
// exported beside others, printed whole once the sites before it have
// printed theirs. Safe to append to from several threads; each text is
// kept whole.
class HeldOutput {
 public:
  void append(std::string_view text);
  // Everything held so far, leaving nothing held.
  std::string take();

 private:
  std::mutex mutex_;
  std::string text_;
};

// While one lives, writeStdout on this thread appends to `held` instead of
// writing (a null `held` writes again). Threads started with startThread
// hold their output where the thread that started them held its own.
class HoldStdout {
 public:
  explicit HoldStdout(HeldOutput* held);
  ~HoldStdout();
  HoldStdout(const HoldStdout&) = delete;
  HoldStdout& operator=(const HoldStdout&) = delete;

 private:
  HeldOutput* previous_;
};

// Where this thread's standard output is held, or null when it is written.
HeldOutput* heldStdout();
