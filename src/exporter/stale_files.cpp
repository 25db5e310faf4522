#include "exporter/stale_files.h"

#include "base/console.h"
#include "base/platform.h"
#include "exporter/file_output.h"

StaleRemoval removeStaleFiles(const SiteFiles& files,
                              const std::unordered_set<std::string>& triedKeys,
                              SiteReport& report) {
  StaleRemoval removal;
  for (const ManifestEntry& entry : files.previous()) {
    if (triedKeys.contains(platform::fileNameKey(entry.path))) continue;
    // parseManifest let only single names of the program's own kinds pass;
    // checked again here, since nothing else stands between a name read
    // from disk and a removal.
    if (!isSiteFileName(entry.path)) continue;
    const std::string path = inFolder(files.place().sitePath, entry.path);
    // Links not followed: only a plain file of that name goes.
    const platform::FileStamp stamp = platform::pathStamp(path);
    if (stamp.error != 0 || !stamp.isRegularFile) continue;
    if (const int err = platform::removeFile(path); err != 0) {
      writeStdout("Warning: could not remove stale file " + path + ": " +
                  platform::systemMessage(err) + "\n");
      ++report.otherFilesFailed;
      removal.left.push_back(entry.path);
      continue;
    }
    ++removal.removed;
  }
  return removal;
}
