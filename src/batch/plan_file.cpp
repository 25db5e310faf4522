/*
 * Moves plans between memory and disk, leaving the JSON form and its checks to planToJson and
 * planFromJson. Writing goes through a ".part" file that replaces the target only after every byte
 * is written and the file is closed, and that is removed when a later step fails.
 */
#include "batch/plan_file.h"

#include <cerrno>

#include "base/platform.h"
#include "batch/plan_json.h"
#include "main/read_file.h"

Status writePlanFile(const std::string& path, const Plan& plan) {
  const std::string text = planToJson(plan);
  const std::string part = path + ".part";
  const int fd = platform::createFile(part, true, 0644);
  if (fd < 0) return fail("cannot create " + part + ": " + platform::systemMessage(errno));
  size_t written = 0;
  while (written < text.size()) {
    const std::ptrdiff_t n = platform::writeSome(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so EIO stands in. The code is saved first because
      // closing and removing the file can overwrite errno.
      const int err = n < 0 ? errno : EIO;
      platform::closeFile(fd);
      platform::removeFile(part);
      return fail("cannot write " + part + ": " + platform::systemMessage(err));
    }
    written += static_cast<size_t>(n);
  }
  // Closing can report a write error that came late, so it is checked before the rename.
  if (platform::closeFile(fd) != 0) {
    const int err = errno;
    platform::removeFile(part);
    return fail("cannot write " + part + ": " + platform::systemMessage(err));
  }
  // The error comes back as the return value here, not through errno.
  if (const int err = platform::renameReplacing(part, path); err != 0) {
    platform::removeFile(part);
    return fail("cannot rename " + part + " to " + path + ": " + platform::systemMessage(err));
  }
  return {};
}

Result<Plan> readPlanFile(const std::string& path) {
  Result<std::string> text = readFileContents(path);
  if (!text) return std::unexpected(text.error());
  return planFromJson(*text);
}
