/*
 * Writes a file under a temporary name beside its target and renames it over the target once it is
 * complete. Staying in one folder keeps both names on one file system, which a rename needs. A
 * failed write, close or rename removes the temporary file.
 */
#include "exporter/replace_file.h"

#include <cerrno>

#include "base/platform.h"
#include "buffered/buffered.h"
#include "exporter/file_output.h"

bool replaceableByRename(const std::string& path) {
  const platform::PathStatus status = platform::pathStatus(path, /*followLinks=*/false);
  // A missing path counts as replaceable; another error, such as denied access, sends the caller
  // to writing in place.
  if (status.error != 0) return platform::isMissingPathError(status.error);
  return status.isRegularFile;
}

std::string temporaryNameFor(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !platform::isPathSeparator(path[start - 1])) --start;
  std::string temporary = path.substr(0, start);
  temporary.append(".").append(path, start).append(".part");
  return temporary;
}

Status renameIntoPlace(const std::string& temporary, const std::string& path) {
  const int err = platform::renameReplacing(temporary, path);
  if (err == 0) return {};
  discardTemporary(temporary);
  return fail("rename " + temporary + " " + path + ": " + platform::systemMessage(err));
}

void discardTemporary(const std::string& temporary) { (void)platform::removeFile(temporary); }

bool writeFileReplacing(const std::string& path, std::string_view content, int mode,
                        platform::FileStamp* stamp) {
  // A zero byte would end the name early in a system call, losing the ".part" ending.
  if (path.find('\0') != std::string::npos || !replaceableByRename(path)) {
    return writeFileReporting(path, content, mode, stamp);
  }
  const std::string temporary = temporaryNameFor(path);
  const int fd = platform::createFile(temporary, /*readable=*/false, mode);
  if (fd < 0) {
    warnFile("create", path, fileError("open", path, errno));
    return false;
  }
  Status written = FdSink(fd).write(content);
  // A rename keeps the modification time.
  if (stamp != nullptr) *stamp = platform::openFileStamp(fd);
  // errno is saved at once, before later calls can change it. Closing may be the first to report a
  // failed write, so it decides too.
  const int closeErr = platform::closeFile(fd) == 0 ? 0 : errno;
  Status done;
  if (!written) {
    done = fail("write " + path + ": " + written.error().message);
  } else if (closeErr != 0) {
    done = std::unexpected(fileError("close", path, closeErr));
  }
  // Only a whole file replaces the old one.
  if (!done) {
    discardTemporary(temporary);
  } else {
    done = renameIntoPlace(temporary, path);
  }
  if (done) return true;
  warnFile("write", path, done.error());
  return false;
}
