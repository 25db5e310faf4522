#include "main/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Result<std::string> readAllFromDescriptor(int fd) {
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
  }
}

Result<std::string> readFileContents(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  Result<std::string> content = readAllFromDescriptor(fd);
  ::close(fd);
  return content;
}
