/*
 * Lists the templates folder, keeps the entries that pass the tests for kind, extension and
 * reserved name, and returns their bare names sorted.
 */
#include "main/template_catalogue.h"

#include <algorithm>
#include <string_view>

#include "base/platform.h"
#include "base/project_path.h"

namespace {

constexpr std::string_view kTemplateExtension = ".gohtml";

// The comparison is exact, so "Index" would still be offered.
bool isOfferedName(std::string_view name) {
  return name != "index" && name != "article" && name != "layout";
}

}  // namespace

std::vector<std::string> getAvailableTemplates() {
  const std::string folder = projectPath({"templates"});
  // Symbolic links are taken as they are, not as what they point to.
  Result<std::vector<platform::FolderEntry>> entries = platform::listFolder(folder, false);
  if (!entries) return {};
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : *entries) {
    std::string_view fileName = entry.name;
    if (entry.isFolder) continue;
    // The last dot decides: "a.b.gohtml" is offered as "a.b", and "a.gohtml.bak" is skipped.
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.substr(dot) != kTemplateExtension) continue;
    std::string_view name = fileName.substr(0, dot);
    if (isOfferedName(name)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  // unique only drops neighbouring duplicates, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
