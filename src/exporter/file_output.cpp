#include "exporter/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "base/console.h"
#include "buffered/buffered.h"

namespace {

std::string systemMessage(int err) {
  char buffer[256];
  // The GNU variant returns the message, possibly not in buffer.
  return strerror_r(err, buffer, sizeof buffer);
}

// Writers of one path are serialised, so that two pages with the same slug
// written at once leave one complete page rather than a mix of both. The
// file is written in place (no temporary file and rename): a page path
// that is a symlink or a folder must behave like any other path.
std::mutex& pathLock(std::string_view path) {
  static std::array<std::mutex, 64> stripes;
  return stripes[std::hash<std::string_view>{}(path) % stripes.size()];
}

void warn(std::string_view what, std::string_view path, const Error& error) {
  std::string line = "Warning: could not ";
  line.append(what).append(" file ").append(path).append(": ").append(error.message).append("\n");
  writeStdout(line);
}

}  // namespace

Error fileError(std::string_view op, std::string_view path, int err) {
  std::string message;
  message.append(op).append(" ").append(path).append(": ").append(systemMessage(err));
  return Error{std::move(message)};
}

std::string inFolder(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

Status makeFolderTree(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(fileError("mkdir", path, EINVAL));
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(fileError("mkdir", path, ENOTDIR));
  }
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status parent = makeFolderTree(path.substr(0, slash));
    if (!parent) return parent;
  }
  if (::mkdir(path.c_str(), 0755) != 0) {
    const int err = errno;
    // Lost a race with another creator: fine when a folder is there now.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return std::unexpected(fileError("mkdir", path, err));
  }
  return {};
}

PathState pathState(const std::string& path) {
  if (path.find('\0') != std::string::npos) return PathState::kUnknown;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return PathState::kExists;
  return (errno == ENOENT || errno == ENOTDIR) ? PathState::kMissing : PathState::kUnknown;
}

Result<std::string> readWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(fileError("open", path, EINVAL));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fileError("open", path, errno));
  std::string content;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(fileError("read", path, err));
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

int openToOverwrite(const std::string& path, mode_t mode) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
}

Status cutToLength(int fd, off_t length, std::string_view path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(fileError("stat", path, errno));
  if (!S_ISREG(st.st_mode) || st.st_size <= length) return {};
  if (::ftruncate(fd, length) != 0) return std::unexpected(fileError("truncate", path, errno));
  return {};
}

off_t writtenLength(int fd) {
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  return offset < 0 ? 0 : offset;
}

namespace {

// Writes `content` over the open file from its start and cuts it to the
// bytes written, also when the write failed halfway.
Status writeOver(int fd, std::string_view content, const std::string& path) {
  FdSink sink(fd);
  Status written = sink.write(content);
  const off_t length = written ? static_cast<off_t>(content.size()) : writtenLength(fd);
  Status cut = cutToLength(fd, length, path);
  if (!written) return std::unexpected(Error{"write " + path + ": " + written.error().message});
  return cut;
}

}  // namespace

bool writeFileReporting(const std::string& path, std::string_view content, mode_t mode) {
  // A NUL byte would silently cut the name short at the system call.
  if (path.find('\0') != std::string::npos) {
    warn("create", path, fileError("open", path, EINVAL));
    return false;
  }
  std::lock_guard<std::mutex> lock(pathLock(path));
  const int fd = openToOverwrite(path, mode);
  if (fd < 0) {
    warn("create", path, fileError("open", path, errno));
    return false;
  }
  // A fresh 64 KiB buffer flushed once issues exactly this: one write for
  // content up to 64 KiB, and larger content passed straight through. So
  // the content goes to the file directly, without the copy into a buffer.
  Status written = writeOver(fd, content, path);
  const int closeErr = ::close(fd) == 0 ? 0 : errno;
  // A full disk or an I/O error must not pass for a written file.
  if (!written) {
    warn("write", path, written.error());
    return false;
  }
  if (closeErr != 0) {
    warn("write", path, fileError("close", path, closeErr));
    return false;
  }
  return true;
}

bool writeFileBuffered(const std::string& path, std::string_view content) {
  return writeFileReporting(path, content, 0666);
}
