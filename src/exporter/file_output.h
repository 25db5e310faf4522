// File-system helpers of the site export: folder trees, whole-file reads and
// writes, and the buffered page write with its warnings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/platform.h"

// "<op> <path>: <system message>", the way file errors print.
Error fileError(std::string_view op, std::string_view path, int err);

// Prints "Warning: could not <what> file <path>: <error>" in one write.
void warnFile(std::string_view what, std::string_view path, const Error& error);

// `name` inside `folder`, without cleaning: the caller knows `name` is a
// single path element. An empty folder means the current folder.
std::string inFolder(std::string_view folder, std::string_view name);
// The same, appended to `out`.
void appendInFolder(std::string& out, std::string_view folder, std::string_view name);

// Creates `path` and every missing parent with permission 0755.
Status makeFolderTree(const std::string& path);

enum class PathState { kExists, kMissing, kUnknown };

// The status of `path` (symlinks followed). kMissing only when the path or a
// folder on its way does not exist; other failures (access denied, ...)
// give kUnknown.
PathState pathState(const std::string& path);

Result<std::string> readWholeFile(const std::string& path);

// Opens `path` for writing from its start: created with `mode` (before the
// mask) when missing, otherwise opened as it is, its old bytes kept until
// cutToLength. Writing over a file and then cutting it is far cheaper than
// truncating it first, which frees all its blocks only to allocate them
// again. Returns the descriptor, or -1 with errno set.
int openToOverwrite(const std::string& path, int mode);

// Ends a file opened by openToOverwrite at `length` bytes when it holds
// more, so that nothing of a longer old content stays behind. Devices and
// pipes have no length and are left alone.
Status cutToLength(int fd, int64_t length, std::string_view path);

// The number of bytes written through `fd` from its start, for cutting a
// file whose write failed halfway: it then ends where the new bytes end.
int64_t writtenLength(int fd);

// Writes `content` as the whole file at `path`, created with `mode` (before
// the mask) or written over and cut to length. Prints "Warning: could not create file %s: %v"
// when the file cannot be created and "Warning: could not write file %s: %v"
// when writing or closing it fails; returns true only when the file was
// written whole. Safe to call from several threads at once, also for the
// same path: the file then holds one caller's content whole. With `stamp`,
// a written file's size and modification time are put there, as the open
// file tells them before it is closed.
bool writeFileReporting(const std::string& path, std::string_view content, int mode,
                        platform::FileStamp* stamp = nullptr);

// Pages and index.html: writeFileReporting with permission 0666.
bool writeFileBuffered(const std::string& path, std::string_view content,
                       platform::FileStamp* stamp = nullptr);
