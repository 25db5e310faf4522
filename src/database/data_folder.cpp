#include "database/data_folder.h"

#include <algorithm>

#include "base/platform.h"
#include "database/simple_case.h"

bool isDatabaseFileName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string lower = simpleLowerCase(name.substr(dot));
  return lower == ".db" || lower == ".sqlite";
}

Result<std::vector<std::string>> listDatabaseFiles(const std::string& folder) {
  // A link to a folder is a folder here.
  Result<std::vector<platform::FolderEntry>> entries = platform::listFolder(folder, true);
  if (!entries) return std::unexpected(entries.error());
  std::vector<std::string> names;
  for (platform::FolderEntry& entry : *entries) {
    if (!isDatabaseFileName(entry.name) || entry.isFolder) continue;
    names.push_back(std::move(entry.name));
  }
  // std::string compares as unsigned bytes, which is byte order.
  std::sort(names.begin(), names.end());
  return names;
}
