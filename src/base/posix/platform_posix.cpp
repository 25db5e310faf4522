// The platform interface on POSIX systems (Linux).
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/interrupt.h"
#include "base/platform.h"

namespace platform {

const PathStyle kNativePathStyle = PathStyle::kPosix;

char pathSeparator() { return '/'; }

bool isPathSeparator(char c) { return c == '/'; }

std::string systemMessage(int err) {
  char buffer[256];
  // The GNU variant returns the message, possibly not in buffer.
  return strerror_r(err, buffer, sizeof buffer);
}

std::tm localTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

void prepareProcess(int&, char**&) {
  // Started with standard input, output or error closed, the first file the
  // program opens would take that descriptor, and progress lines would land
  // in a page. Holding them open on /dev/null keeps the console out of files.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) ::close(opened);
    }
  }
  // A reader that leaves standard output must not end the export half way:
  // writes to the console then fail, and console failures are ignored.
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

void (*g_onStop)(int) = nullptr;

void onStopSignal(int signal) {
  if (g_onStop != nullptr) {
    g_onStop(signal == SIGINT ? interrupt::kExitInterrupted : interrupt::kExitTerminated);
  }
}

}  // namespace

void installInterruptHandlers(void (*onStop)(int exitStatus)) {
  g_onStop = onStop;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read of the console waiting at a prompt returns, so the
  // prompt can end at once.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

int createFile(const std::string& path, bool readable, int mode) {
  const int access = readable ? O_RDWR : O_WRONLY;
  return ::open(path.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
}

int openToOverwrite(const std::string& path, int mode) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
}

int createNewFile(const std::string& path, int mode) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int64_t regularFileSize(int fd, int64_t* blockSize) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -2;
  if (blockSize != nullptr) *blockSize = static_cast<int64_t>(st.st_blksize);
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

int truncateFile(int fd, int64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)); }

int64_t currentOffset(int fd) { return static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR)); }

std::ptrdiff_t readSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    // A read cut short by a stop returns, so that the caller can see it.
    if (n < 0 && errno == EINTR && !interrupt::requested()) continue;
    return n;
  }
}

std::ptrdiff_t writeSome(int fd, const char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::ptrdiff_t writeSomePair(int fd, std::string_view first, std::string_view second) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  for (;;) {
    const ssize_t n = ::writev(fd, pieces, 2);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int closeFile(int fd) { return ::close(fd); }

int64_t fileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

PathStatus pathStatus(const std::string& path, bool followLinks) {
  struct stat st;
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return PathStatus{errno, false, false};
  return PathStatus{0, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

namespace {

FileStamp stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.isRegularFile = S_ISREG(st.st_mode);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                     static_cast<int64_t>(st.st_mtim.tv_nsec);
  return stamp;
}

}  // namespace

FileStamp pathStamp(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FileStamp{errno, false, 0, 0};
  return stampOf(st);
}

FileStamp openFileStamp(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileStamp{errno, false, 0, 0};
  return stampOf(st);
}

FileStamp fileStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileStamp{errno, false, 0, 0};
  return stampOf(st);
}

bool hasExactName(const std::string&) { return true; }

bool isMissingPathError(int err) { return err == ENOENT || err == ENOTDIR; }

int renameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno; }

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Result<std::vector<FolderEntry>> listFolder(const std::string& path, bool followLinks) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) return fail(systemMessage(errno));
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return fail(systemMessage(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), entry->d_type == DT_DIR};
    // Only a link, or an entry the file system did not type, needs a look.
    if (entry->d_type == DT_UNKNOWN || (followLinks && entry->d_type == DT_LNK)) {
      std::string full = path;
      if (!full.empty() && full.back() != '/') full.push_back('/');
      full.append(name);
      found.isFolder = pathStatus(full, followLinks).isFolder;
    }
    entries.push_back(std::move(found));
  }
  return entries;
}

uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void releaseFreeMemory() {
  // The C library sets its heap up at its first use, without a lock. Where
  // another allocator serves every allocation, the first trim is that first
  // use, and two threads trimming for the first time at once (sites side by
  // side that end together) meet in a half-made heap: trims take turns.
  static std::mutex turn;
  std::lock_guard lock(turn);
  ::malloc_trim(0);
}

unsigned usableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::string> runningProgramPath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::optional<std::string> currentWorkingFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  return std::string(buffer.data());
}

bool isStorableFileName(std::string_view, std::string*) { return true; }

std::string fileNameKey(std::string_view name) { return std::string(name); }

bool fileNameKeysFoldCase() { return false; }

}  // namespace platform
