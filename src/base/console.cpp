#include "base/console.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/platform.h"

namespace {

// A plain pointer, so that nothing is left to destroy when a thread ends.
thread_local HeldOutput* t_heldStdout = nullptr;

void writeAll(int fd, std::string_view text) {
  // One write call normally carries the whole line; the loop only matters
  // for pipes that accept part of it.
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const std::ptrdiff_t n = platform::writeSome(fd, data, left);
    if (n <= 0) return;  // A closed or broken console is not worth dying for.
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void writeStdout(std::string_view text) {
  if (HeldOutput* held = t_heldStdout) {
    held->append(text);
    return;
  }
  writeAll(1, text);
}

void writeStderr(std::string_view text) { writeAll(2, text); }

void fatal(std::string_view message) {
  std::time_t now = std::time(nullptr);
  const std::tm local = platform::localTime(now);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = stamp;
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  writeStderr(line);
  std::_Exit(1);
}

void HeldOutput::append(std::string_view text) {
  std::lock_guard lock(mutex_);
  text_.append(text);
}

std::string HeldOutput::take() {
  std::lock_guard lock(mutex_);
  std::string text;
  text.swap(text_);
  return text;
}

HoldStdout::HoldStdout(HeldOutput* held) : previous_(t_heldStdout) { t_heldStdout = held; }

HoldStdout::~HoldStdout() { t_heldStdout = previous_; }

HeldOutput* heldStdout() { return t_heldStdout; }
