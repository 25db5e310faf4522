#include "database/data_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/project_path.h"
#include "database/simple_case.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool isFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status;
  const std::string path = joinPath({folder, entry.d_name});
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool isDatabaseFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string lower = simpleLowerCase(name.substr(dot));
  return lower == ".db" || lower == ".sqlite";
}

Result<std::vector<std::string>> listDatabaseFiles(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return fail(std::strerror(errno));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return fail(std::strerror(errno));
      break;
    }
    if (!isDatabaseFileName(entry->d_name) || isFolder(folder, *entry)) continue;
    names.emplace_back(entry->d_name);
  }
  // std::string compares as unsigned bytes, which is byte order.
  std::sort(names.begin(), names.end());
  return names;
}
