#include "exporter/file_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <mutex>

#include "base/console.h"
#include "base/platform.h"
#include "buffered/buffered.h"

namespace {

// Writers of one path are serialised, so that two pages with the same slug
// written at once leave one complete page rather than a mix of both. The
// file is written in place (no temporary file and rename): a page path
// that is a symlink or a folder must behave like any other path.
std::mutex& pathLock(std::string_view path) {
  static std::array<std::mutex, 64> stripes;
  const size_t hash = platform::fileNameKeysFoldCase()
                          ? std::hash<std::string>{}(platform::fileNameKey(path))
                          : std::hash<std::string_view>{}(path);
  return stripes[hash % stripes.size()];
}

}  // namespace

void warnFile(std::string_view what, std::string_view path, const Error& error) {
  std::string line = "Warning: could not ";
  line.append(what).append(" file ").append(path).append(": ").append(error.message).append("\n");
  writeStdout(line);
}

Error fileError(std::string_view op, std::string_view path, int err) {
  std::string message;
  message.append(op).append(" ").append(path).append(": ").append(platform::systemMessage(err));
  return Error{std::move(message)};
}

std::string inFolder(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  appendInFolder(path, folder, name);
  return path;
}

void appendInFolder(std::string& out, std::string_view folder, std::string_view name) {
  out.append(folder);
  if (!folder.empty() && !platform::isPathSeparator(folder.back())) {
    out.push_back(platform::pathSeparator());
  }
  out.append(name);
}

Status makeFolderTree(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(fileError("mkdir", path, EINVAL));
  }
  const platform::PathStatus status = platform::pathStatus(path);
  if (status.error == 0) {
    if (status.isFolder) return {};
    return std::unexpected(fileError("mkdir", path, ENOTDIR));
  }
  size_t slash = path.size();
  while (slash > 0 && !platform::isPathSeparator(path[slash - 1])) --slash;
  // The parent, unless it is the root or a drive ("/", "C:\\").
  if (slash > 1 && !(slash == 3 && path[1] == ':')) {
    Status parent = makeFolderTree(path.substr(0, slash - 1));
    if (!parent) return parent;
  }
  if (const int err = platform::makeFolder(path); err != 0) {
    // Lost a race with another creator: fine when a folder is there now.
    if (err == EEXIST && platform::pathStatus(path).isFolder) return {};
    return std::unexpected(fileError("mkdir", path, err));
  }
  return {};
}

PathState pathState(const std::string& path) {
  if (path.find('\0') != std::string::npos) return PathState::kUnknown;
  const platform::PathStatus status = platform::pathStatus(path);
  if (status.error == 0) return PathState::kExists;
  return platform::isMissingPathError(status.error) ? PathState::kMissing : PathState::kUnknown;
}

Result<std::string> readWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(fileError("open", path, EINVAL));
  }
  const int fd = platform::openForReading(path);
  if (fd < 0) return std::unexpected(fileError("open", path, errno));
  std::string content;
  if (const int64_t size = platform::fileSize(fd); size > 0) {
    content.reserve(static_cast<size_t>(size));
  }
  char buffer[65536];
  for (;;) {
    const std::ptrdiff_t n = platform::readSome(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      const int err = errno;
      platform::closeFile(fd);
      return std::unexpected(fileError("read", path, err));
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  platform::closeFile(fd);
  return content;
}

int openToOverwrite(const std::string& path, int mode) {
  return platform::openToOverwrite(path, mode);
}

namespace {

// Cuts a file of `size` bytes to `length` when it is longer: -1 is a file
// that is not a regular one (nothing to cut), -2 one whose length could not
// be asked for, `statErr` telling why.
Status cutFromSize(int fd, int64_t size, int statErr, int64_t length, std::string_view path) {
  if (size == -2) return std::unexpected(fileError("stat", path, statErr));
  if (size <= length) return {};  // also any file that is not a regular one
  if (platform::truncateFile(fd, length) != 0) {
    return std::unexpected(fileError("truncate", path, errno));
  }
  return {};
}

}  // namespace

Status cutToLength(int fd, int64_t length, std::string_view path) {
  const int64_t size = platform::regularFileSize(fd);
  return cutFromSize(fd, size, size == -2 ? errno : 0, length, path);
}

int64_t writtenLength(int fd) {
  const int64_t offset = platform::currentOffset(fd);
  return offset < 0 ? 0 : offset;
}

namespace {

// A file open for writeOver, with what it held before: 0 for a file just
// created, -1 for one that is not a regular one (nothing to cut), -2 when
// its length could not be asked for (statErr says why); and the size of
// the blocks it is stored in, 0 when unknown.
struct OpenFile {
  int fd = -1;
  int64_t oldSize = 0;
  int statErr = 0;
  int64_t blockSize = 0;
};

// The most paddingFor fills. Systems report a preferred size for writes,
// which is the block size on common local file systems but may be many
// blocks elsewhere (up to megabytes); filling to that would write and cut
// far more than the one block that matters. Blocks are seldom larger.
constexpr int64_t kMaxPaddedBlock = 4096;
constexpr std::array<char, kMaxPaddedBlock> kZeros{};

// Bytes that fill the block in which `length` bytes end, when the old file
// has data in that block. A write that covers part of a block the file
// already has makes the system read that block from the disk first, unless
// it is still in the cache: at a re-export of many pages, one waiting disk
// read per page. Filled to its end, the block is replaced without a read,
// and the filling is cut off again with whatever else of the old file lies
// beyond the new bytes.
size_t paddingFor(const OpenFile& file, size_t length) {
  const int64_t block = std::min(file.blockSize, kMaxPaddedBlock);
  if (file.oldSize <= 0 || block <= 0) return 0;
  const int64_t used = static_cast<int64_t>(length) % block;
  if (used == 0) return 0;
  const int64_t blockStart = static_cast<int64_t>(length) - used;
  if (file.oldSize <= blockStart) return 0;  // the old file ends before it
  return static_cast<size_t>(block - used);
}

// Writes `content` followed by `padding` zero bytes in one write, where
// the system allows: a block filled by two writes would be read for the
// first. The filling only spares a read and is cut off afterwards, so what
// a first write leaves of the content (a short count, a failure) goes the
// plain way, and what it leaves of the filling is dropped.
Status writePadded(int fd, std::string_view content, size_t padding) {
  const std::ptrdiff_t n =
      platform::writeSomePair(fd, content, std::string_view(kZeros.data(), padding));
  const size_t done = n > 0 ? std::min(static_cast<size_t>(n), content.size()) : 0;
  return FdSink(fd).write(content.substr(done));
}

// Writes `content` over the open file from its start and cuts it to the
// bytes written when it held more before (the filling of paddingFor
// included), also when the write failed halfway.
Status writeOver(const OpenFile& file, std::string_view content, const std::string& path) {
  const size_t padding = paddingFor(file, content.size());
  Status written =
      padding == 0 ? FdSink(file.fd).write(content) : writePadded(file.fd, content, padding);
  Status cut;
  if (file.oldSize != 0) {  // a file just created holds nothing to cut
    const auto wanted = static_cast<int64_t>(content.size());
    // After a failed write the file holds what reached it, and no filling.
    const int64_t length = written ? wanted : std::min(writtenLength(file.fd), wanted);
    const int64_t sizeNow =
        padding > 0 ? std::max(file.oldSize, wanted + static_cast<int64_t>(padding)) : file.oldSize;
    cut = cutFromSize(file.fd, sizeNow, file.statErr, length, path);
  }
  if (!written) return std::unexpected(Error{"write " + path + ": " + written.error().message});
  return cut;
}

// Whether the last file this thread wrote was there already. A first
// export finds no page in place and a re-export finds every one, so the
// last file tells how to open the next. Asking for a new file first saves
// asking for the length of a file that did not exist; but where the file
// exists, that request fails, and it takes the folder's lock all the same.
thread_local bool lastFileExisted = false;

// Opens `path` for writeOver. Anything that is not a new file (a file,
// link or folder of that name, or a failure) takes the general way, which
// reports failures as it always has.
OpenFile openForWriteOver(const std::string& path, int mode) {
  OpenFile file;
  if (!lastFileExisted) {
    file.fd = platform::createNewFile(path, mode);
    if (file.fd >= 0) return file;
  }
  file.fd = openToOverwrite(path, mode);
  if (file.fd < 0) return file;
  file.oldSize = platform::regularFileSize(file.fd, &file.blockSize);
  if (file.oldSize == -2) file.statErr = errno;
  lastFileExisted = file.oldSize != 0;
  return file;
}

}  // namespace

bool writeFileReporting(const std::string& path, std::string_view content, int mode,
                        platform::FileStamp* stamp) {
  // A NUL byte would silently cut the name short at the system call.
  if (path.find('\0') != std::string::npos) {
    warnFile("create", path, fileError("open", path, EINVAL));
    return false;
  }
  std::lock_guard<std::mutex> lock(pathLock(path));
  const OpenFile file = openForWriteOver(path, mode);
  if (file.fd < 0) {
    warnFile("create", path, fileError("open", path, errno));
    return false;
  }
  // A fresh 64 KiB buffer flushed once issues exactly this: one write for
  // content up to 64 KiB, and larger content passed straight through. So
  // the content goes to the file directly, without the copy into a buffer.
  Status written = writeOver(file, content, path);
  if (stamp != nullptr) *stamp = platform::openFileStamp(file.fd);
  const int closeErr = platform::closeFile(file.fd) == 0 ? 0 : errno;
  // A full disk or an I/O error must not pass for a written file.
  if (!written) {
    warnFile("write", path, written.error());
    return false;
  }
  if (closeErr != 0) {
    warnFile("write", path, fileError("close", path, closeErr));
    return false;
  }
  return true;
}

bool writeFileBuffered(const std::string& path, std::string_view content,
                       platform::FileStamp* stamp) {
  return writeFileReporting(path, content, 0666, stamp);
}
