/*
 * Collects a descriptor's bytes in chunks of at most 64 KiB until a read returns 0, and turns a
 * failed call into an error.
 */
#include "main/read_file.h"

#include <cerrno>

#include "base/platform.h"

Result<std::string> readAllFromDescriptor(int fd) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::ptrdiff_t n = platform::readSome(fd, buffer, sizeof buffer);
    if (n < 0) return fail(platform::systemMessage(errno));
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
  }
}

Result<std::string> readFileContents(const std::string& path) {
  const int fd = platform::openForReading(path);
  if (fd < 0) return fail(platform::systemMessage(errno));
  Result<std::string> content = readAllFromDescriptor(fd);
  // Runs after a failed read too; its message is already built, so closing cannot change it.
  platform::closeFile(fd);
  return content;
}
