#include "main/project_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/project_path.h"

namespace {

// Any kind of entry counts, as long as its status can be queried.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The path without its last element: "/a/b" -> "/a", "a" -> ".", "/a" -> "/".
std::string parentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return cleanPath("");
  return cleanPath(path.substr(0, slash + 1));
}

bool holdsConfig(const std::string& folder) { return exists(joinPath({folder, "config.json"})); }

}  // namespace

std::string findProjectRoot(const std::optional<std::string>& programPath,
                            const std::optional<std::string>& workingFolder) {
  const std::string program = programPath ? *programPath : workingFolder.value_or("");
  const std::string programFolder = parentFolder(program);
  if (holdsConfig(programFolder)) return programFolder;
  const std::string programParent = joinPath({programFolder, ".."});
  if (holdsConfig(programParent)) return programParent;

  if (!workingFolder) return "";
  if (holdsConfig(*workingFolder)) return *workingFolder;
  const std::string workingParent = joinPath({*workingFolder, ".."});
  if (holdsConfig(workingParent)) return workingParent;
  return *workingFolder;
}

std::optional<std::string> runningProgramPath() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::optional<std::string> currentWorkingFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  return std::string(buffer.data());
}
