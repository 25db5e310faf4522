/*
 * Picks the project root by probing for config.json, first around the program and then around the
 * working folder. Only the two paths passed in and the file system decide the outcome.
 */
#include "main/project_root.h"

#include "base/platform.h"
#include "base/project_path.h"

namespace {

// Any kind of entry counts, as long as its status can be queried.
bool exists(const std::string& path) { return platform::pathStatus(path).error == 0; }

// The path without its last element: "/a/b" -> "/a", "a" -> ".", "/a" -> "/".
std::string parentFolder(const std::string& path) {
  // Stops just past the last separator, so "/a/b" is cut to "/a/" for cleanPath to tidy, and "/a"
  // keeps its "/".
  size_t slash = path.size();
  while (slash > 0 && !platform::isPathSeparator(path[slash - 1])) --slash;
  if (slash == 0) return cleanPath("");
  return cleanPath(path.substr(0, slash));
}

bool holdsConfig(const std::string& folder) { return exists(joinPath({folder, "config.json"})); }

}  // namespace

std::string findProjectRoot(const std::optional<std::string>& programPath,
                            const std::optional<std::string>& workingFolder) {
  // A working folder standing in for the program loses its last element like a file would: "/w/p"
  // makes "/w" the first folder probed.
  const std::string program = programPath ? *programPath : workingFolder.value_or("");
  const std::string programFolder = parentFolder(program);
  if (holdsConfig(programFolder)) return programFolder;
  const std::string programParent = joinPath({programFolder, ".."});
  if (holdsConfig(programParent)) return programParent;

  if (!workingFolder) return "";
  if (holdsConfig(*workingFolder)) return *workingFolder;
  const std::string workingParent = joinPath({*workingFolder, ".."});
  if (holdsConfig(workingParent)) return workingParent;
  // Returned although no config.json was found; loadProjectConfig() then reports the path it
  // tried.
  return *workingFolder;
}

std::optional<std::string> runningProgramPath() { return platform::runningProgramPath(); }

std::optional<std::string> currentWorkingFolder() { return platform::currentWorkingFolder(); }
