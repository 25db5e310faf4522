#include "base/project_path.h"

#include <vector>

namespace {
std::string g_projectRoot;
}

void setProjectRoot(std::string root) { g_projectRoot = std::move(root); }

const std::string& projectRoot() { return g_projectRoot; }

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view element = path.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string out;
  if (rooted) out.push_back('/');
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(kept[k]);
  }
  if (out.empty()) return ".";
  return out;
}

bool pathWithin(std::string_view folder, std::string_view path) {
  // In a clean path ".." elements only lead, so what follows the folder
  // climbs back out exactly when it begins with one.
  const auto climbs = [](std::string_view rest) { return rest == ".." || rest.starts_with("../"); };
  if (folder.empty() || folder == ".") {
    return path.empty() || (path.front() != '/' && !climbs(path));
  }
  if (path == folder) return true;
  if (!path.starts_with(folder)) return false;
  std::string_view rest = path.substr(folder.size());
  if (folder.back() != '/') {
    if (rest.front() != '/') return false;
    rest.remove_prefix(1);
  }
  return !climbs(rest);
}

namespace {

// Joins `first` and the non-empty parts with "/" and cleans the result.
std::string joinOnto(std::string joined, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined.append(part);
  }
  if (joined.empty()) return "";
  return cleanPath(joined);
}

}  // namespace

std::string joinPath(std::initializer_list<std::string_view> parts) { return joinOnto("", parts); }

std::string projectPath(std::initializer_list<std::string_view> parts) {
  return joinOnto(g_projectRoot, parts);
}
