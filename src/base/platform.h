// The operating system's services, behind one interface. Everything that
// differs between the systems the program runs on lives in the files of
// src/base/posix or src/base/windows; the rest of the program calls these.
//
// Paths are UTF-8 strings on every system. Failures report an errno value,
// whose text systemMessage() gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace platform {

// How paths are spelt: one separator, or both '/' and '\' with drive
// letters and UNC shares.
enum class PathStyle { kPosix, kWindows };
extern const PathStyle kNativePathStyle;

// The separator this system joins paths with.
char pathSeparator();
bool isPathSeparator(char c);

// The system's text for an errno value.
std::string systemMessage(int err);

// The local calendar time of a moment.
std::tm localTime(std::time_t moment);

// Prepares the process before anything else runs: the arguments as UTF-8,
// standard descriptors that pass bytes unchanged and are never left closed,
// console output that cannot end the process. May replace argv.
void prepareProcess(int& argc, char**& argv);

// Makes SIGINT and SIGTERM (on Windows also Ctrl-C, Ctrl-Break and the
// console closing) call `onStop` with the exit status they end a run in,
// instead of ending the process. A read of standard input waiting at that
// moment returns. `onStop` must be safe in a signal handler.
void installInterruptHandlers(void (*onStop)(int exitStatus));

// File descriptors. Each returns -1 (or a negative count) and sets errno on
// failure.
int openForReading(const std::string& path);
// Creates or truncates the file; `mode` is its permission before the mask.
int createFile(const std::string& path, bool readable, int mode);
// Opens the file for writing from its start without cutting it, creating
// it with `mode` when missing.
int openToOverwrite(const std::string& path, int mode);
// Creates the file with `mode`, for writing, only when no entry of that
// name exists (not even a link); otherwise fails with EEXIST.
int createNewFile(const std::string& path, int mode);
// The size of an open regular file; -1 for any other kind of file, -2 when
// its status cannot be read. With `blockSize`, also the size of the blocks
// the file is stored in, where the system tells it (else 0).
int64_t regularFileSize(int fd, int64_t* blockSize = nullptr);
int truncateFile(int fd, int64_t length);
// The position of the next read or write, or -1.
int64_t currentOffset(int fd);
std::ptrdiff_t readSome(int fd, char* buffer, size_t size);
std::ptrdiff_t writeSome(int fd, const char* data, size_t size);
// Writes from `first` and then `second` as one write (the system sees the
// whole range at once); a count short of both is possible.
std::ptrdiff_t writeSomePair(int fd, std::string_view first, std::string_view second);
int closeFile(int fd);
// The open file's size, or -1.
int64_t fileSize(int fd);

// The status of a path: 0 when it exists, else the errno value.
// `isFolder` tells whether it is a folder (links followed, or not).
// `isRegularFile` tells whether it is a plain file (not a folder, device or,
// when links are not followed, a link).
struct PathStatus {
  int error = 0;
  bool isFolder = false;
  bool isRegularFile = false;
};
PathStatus pathStatus(const std::string& path, bool followLinks = true);

// What a manifest keeps of a file to tell later whether it was changed:
// its size and the moment of its last change, in nanoseconds since 1970
// (as finely as the file system keeps it).
struct FileStamp {
  int error = 0;  // 0, or the errno value of the failed query
  bool isRegularFile = false;
  int64_t size = 0;
  int64_t modifiedNs = 0;
};
// Of a path, links not followed: a link is never a regular file.
FileStamp pathStamp(const std::string& path);
// Of an open file.
FileStamp openFileStamp(int fd);
// Of what a path names, links followed.
FileStamp fileStamp(const std::string& path);

// Whether the last element of an existing path is spelt exactly as the
// entry on disk: on systems that ignore letter case a status query finds
// "A.txt" for "a.txt", where names must still match exactly.
bool hasExactName(const std::string& path);

// True for the errno values that mean the path, or a folder on its way,
// does not exist.
bool isMissingPathError(int err);

// Renames `from` to `to`, replacing a file at `to` in one step: a reader
// sees the old file or the new one, never a mix. 0 or an errno value.
int renameReplacing(const std::string& from, const std::string& to);

// Removes a file; 0 or an errno value.
int removeFile(const std::string& path);

// Creates one folder (permission 0755 before the mask); 0 or an errno value.
int makeFolder(const std::string& path);

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};
// The entries of a folder, without "." and "..", in no particular order.
// Whether a link to a folder counts as a folder is `followLinks`.
Result<std::vector<FolderEntry>> listFolder(const std::string& path, bool followLinks);

// The machine's memory in bytes, or 0 when it cannot be told.
uint64_t physicalMemory();

// Hands memory the allocator holds free back to the system, where it can.
void releaseFreeMemory();

// The processors this process may run on (its affinity), at least 1.
unsigned usableProcessorCount();

// The running program's file and the working folder, or nothing when the
// system cannot tell.
std::optional<std::string> runningProgramPath();
std::optional<std::string> currentWorkingFolder();

// Whether a single path element can be a file name on this system exactly
// as spelt; when not, `reason` says why. Separators are the caller's matter.
bool isStorableFileName(std::string_view name, std::string* reason);

// The form under which this system tells file names in one folder apart:
// two names with the same key are one file (letter case is ignored on
// Windows).
std::string fileNameKey(std::string_view name);
// Whether fileNameKey differs from the name itself anywhere: callers that
// only compare names may skip making keys where it does not.
bool fileNameKeysFoldCase();

}  // namespace platform
