// The platform interface on Windows. Paths and the command line travel as
// UTF-8 inside the program and as UTF-16 at every system call.
// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <shellapi.h>
#include <sys/stat.h>
#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "base/interrupt.h"
#include "base/platform.h"
#include "base/windows_file_names.h"

namespace platform {

namespace {

std::wstring wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The system's error codes for a missing path, in errno terms.
int errnoFromSystem(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      return EIO;
  }
}

// The permission a new file gets from `mode`: Windows knows only read-only
// or not, and the owner's write bit decides.
int createPermission(int mode) { return (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD; }

}  // namespace

const PathStyle kNativePathStyle = PathStyle::kWindows;

char pathSeparator() { return '\\'; }

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string systemMessage(int err) {
  char buffer[256];
  if (strerror_s(buffer, sizeof buffer, err) != 0) return "error " + std::to_string(err);
  return buffer;
}

std::tm localTime(std::time_t moment) {
  std::tm local{};
  localtime_s(&local, &moment);
  return local;
}

namespace {

// A fault nothing handles (an access violation, say) ends the process with
// a line on standard error and status 1: left to the system, a crash in a
// thread may end the process with status 0, as if the run had completed.
LONG WINAPI onUnhandledFault(EXCEPTION_POINTERS* fault) {
  char line[128];
  const DWORD code = fault != nullptr && fault->ExceptionRecord != nullptr
                         ? fault->ExceptionRecord->ExceptionCode
                         : 0;
  const int length =
      std::snprintf(line, sizeof line, "Error: the export failed unexpectedly: exception 0x%08lx\n",
                    static_cast<unsigned long>(code));
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), 1);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void prepareProcess(int& argc, char**& argv) {
  SetUnhandledExceptionFilter(onUnhandledFault);
  // A standard descriptor left without a handle is held open on NUL, so
  // that no file the program opens can take its place.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) < 0) {
      const int opened = _wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
      }
    }
    // Bytes pass unchanged: no CRLF translation in either direction.
    _setmode(fd, _O_BINARY);
  }
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);

  // The arguments as the system holds them, in UTF-16, turned into UTF-8.
  int count = 0;
  LPWSTR* wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wideArgs == nullptr) return;
  static std::vector<std::string> storage;
  static std::vector<char*> pointers;
  storage.clear();
  for (int i = 0; i < count; ++i) storage.push_back(narrow(wideArgs[i]));
  LocalFree(wideArgs);
  pointers.clear();
  for (std::string& arg : storage) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

int openForReading(const std::string& path) {
  return _wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int createFile(const std::string& path, bool readable, int mode) {
  const int access = readable ? _O_RDWR : _O_WRONLY;
  return _wopen(wide(path).c_str(), access | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                createPermission(mode));
}

int openToOverwrite(const std::string& path, int mode) {
  return _wopen(wide(path).c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                createPermission(mode));
}

int createNewFile(const std::string& path, int mode) {
  return _wopen(wide(path).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                createPermission(mode));
}

int64_t regularFileSize(int fd, int64_t* blockSize) {
  if (blockSize != nullptr) *blockSize = 0;
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) return -2;
  return (st.st_mode & _S_IFREG) != 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int truncateFile(int fd, int64_t length) {
  const errno_t err = _chsize_s(fd, length);
  if (err != 0) errno = err;
  return err == 0 ? 0 : -1;
}

int64_t currentOffset(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }

namespace {

void (*g_onStop)(int) = nullptr;

// raise() and the C library's own Ctrl-C reach these.
void onStopSignal(int signal) {
  std::signal(signal, onStopSignal);  // the library resets it before the call
  if (g_onStop != nullptr) {
    g_onStop(signal == SIGINT ? interrupt::kExitInterrupted : interrupt::kExitTerminated);
  }
}

// The console's events arrive on a thread of their own. Ctrl-C stands for
// SIGINT; Ctrl-Break and the closing of the console (or the session) for
// SIGTERM. After a closing event returns, the system ends the process, so
// the handler waits for the run to finish its file and exit (the system
// grants a few seconds).
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (g_onStop == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
      g_onStop(interrupt::kExitInterrupted);
      return TRUE;
    case CTRL_BREAK_EVENT:
      g_onStop(interrupt::kExitTerminated);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_onStop(interrupt::kExitTerminated);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void installInterruptHandlers(void (*onStop)(int exitStatus)) {
  g_onStop = onStop;
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::ptrdiff_t readSome(int fd, char* buffer, size_t size) {
  const unsigned int chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
  return _read(fd, buffer, chunk);
}

std::ptrdiff_t writeSome(int fd, const char* data, size_t size) {
  const unsigned int chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
  return _write(fd, data, chunk);
}

std::ptrdiff_t writeSomePair(int fd, std::string_view first, std::string_view second) {
  // No gathering write for descriptors here: one piece at a time, which
  // callers take as a short count.
  if (!first.empty()) return writeSome(fd, first.data(), first.size());
  return writeSome(fd, second.data(), second.size());
}

int closeFile(int fd) { return _close(fd); }

int64_t fileSize(int fd) { return _filelengthi64(fd); }

PathStatus pathStatus(const std::string& path, bool) {
  if (path.empty()) return PathStatus{ENOENT, false, false};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return PathStatus{errnoFromSystem(GetLastError()), false, false};
  }
  const DWORD attributes = data.dwFileAttributes;
  const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool isDevice = (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
  return PathStatus{0, isFolder, !isFolder && !isLink && !isDevice};
}

namespace {

// FILETIME counts 100 ns steps from 1601.
int64_t nanosecondsSince1970(FILETIME time) {
  constexpr int64_t kStepsFrom1601To1970 = 116444736000000000;
  const int64_t steps =
      (static_cast<int64_t>(time.dwHighDateTime) << 32) | static_cast<int64_t>(time.dwLowDateTime);
  return (steps - kStepsFrom1601To1970) * 100;
}

FileStamp stampOf(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, FILETIME lastWrite) {
  FileStamp stamp;
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  stamp.isRegularFile = (attributes & notPlain) == 0;
  stamp.size = (static_cast<int64_t>(sizeHigh) << 32) | static_cast<int64_t>(sizeLow);
  stamp.modifiedNs = nanosecondsSince1970(lastWrite);
  return stamp;
}

}  // namespace

FileStamp pathStamp(const std::string& path) {
  if (path.empty()) return FileStamp{ENOENT, false, 0, 0};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return FileStamp{errnoFromSystem(GetLastError()), false, 0, 0};
  }
  return stampOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                 data.ftLastWriteTime);
}

FileStamp openFileStamp(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
    return FileStamp{EBADF, false, 0, 0};
  }
  return stampOf(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow,
                 info.ftLastWriteTime);
}

FileStamp fileStamp(const std::string& path) {
  // Opened for no access at all, so that a link leads to what it names.
  const HANDLE file =
      path.empty() ? INVALID_HANDLE_VALUE
                   : CreateFileW(wide(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return FileStamp{path.empty() ? ENOENT : errnoFromSystem(GetLastError()), false, 0, 0};
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  const DWORD error = read ? 0 : GetLastError();
  CloseHandle(file);
  if (!read) return FileStamp{errnoFromSystem(error), false, 0, 0};
  return stampOf(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow,
                 info.ftLastWriteTime);
}

bool hasExactName(const std::string& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(wide(path).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  size_t start = path.size();
  while (start > 0 && !isPathSeparator(path[start - 1])) --start;
  return narrow(found.cFileName) == std::string_view(path).substr(start);
}

bool isMissingPathError(int err) { return err == ENOENT || err == ENOTDIR; }

int renameReplacing(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return errnoFromSystem(GetLastError());
}

int removeFile(const std::string& path) {
  if (DeleteFileW(wide(path).c_str())) return 0;
  return errnoFromSystem(GetLastError());
}

int makeFolder(const std::string& path) {
  if (CreateDirectoryW(wide(path).c_str(), nullptr)) return 0;
  return errnoFromSystem(GetLastError());
}

Result<std::vector<FolderEntry>> listFolder(const std::string& path, bool) {
  std::string pattern = path.empty() ? "." : path;
  if (!isPathSeparator(pattern.back())) pattern.push_back('\\');
  pattern.push_back('*');
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An empty folder still lists "." and ".."; this is a folder with none.
    if (code == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
    // A file where the folder should be, however the system words it.
    const PathStatus status = pathStatus(path);
    if (status.error == 0 && !status.isFolder) return fail(systemMessage(ENOTDIR));
    return fail(systemMessage(errnoFromSystem(code)));
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(
        FolderEntry{narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return fail(systemMessage(errnoFromSystem(code)));
  return entries;
}

uint64_t physicalMemory() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

void releaseFreeMemory() { _heapmin(); }

unsigned usableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::string> runningProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return narrow(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> currentWorkingFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> buffer(size);
  const DWORD n = GetCurrentDirectoryW(size, buffer.data());
  if (n == 0 || n >= size) return std::nullopt;
  return narrow(std::wstring_view(buffer.data(), n));
}

bool isStorableFileName(std::string_view name, std::string* reason) {
  std::optional<std::string> problem = windowsFileNameProblem(name);
  if (problem && reason != nullptr) *reason = *problem;
  return !problem;
}

bool fileNameKeysFoldCase() { return true; }

std::string fileNameKey(std::string_view name) {
  // The file system compares names by their simple upper-case mapping.
  std::string key;
  key.reserve(name.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  size_t i = 0;
  while (i < name.size()) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(name.size() - i), &codePoint);
    if (length <= 0) {
      key.push_back(name[i]);
      ++i;
      continue;
    }
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_toupper(codePoint), encoded);
    key.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
    i += static_cast<size_t>(length);
  }
  return key;
}

}  // namespace platform
