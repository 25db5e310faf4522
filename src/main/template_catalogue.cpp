#include "main/template_catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "base/project_path.h"

namespace {

constexpr std::string_view kTemplateExtension = ".gohtml";

// Symbolic links are taken as they are, not as what they point to.
bool isFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info;
  if (::lstat(joinPath({folder, entry.d_name}).c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode);
}

bool isOfferedName(std::string_view name) {
  return name != "index" && name != "article" && name != "layout";
}

}  // namespace

std::vector<std::string> getAvailableTemplates() {
  const std::string folder = projectPath({"templates"});
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view fileName = entry->d_name;
    if (fileName == "." || fileName == "..") continue;
    if (isFolder(folder, *entry)) continue;
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.substr(dot) != kTemplateExtension) continue;
    std::string_view name = fileName.substr(0, dot);
    if (isOfferedName(name)) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
