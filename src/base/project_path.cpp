/*
 * Works on paths purely as text, without asking the file system, so links are not resolved and a
 * path need not exist. cleanPath brings a path to one normal form; joinPath and projectPath glue
 * their parts together and pass the result through it, and pathWithin relies on that form to
 * compare by prefix. The root is a plain global without a lock, read again at each projectPath
 * call.
 */
#include "base/project_path.h"

#include <vector>

namespace {
std::string g_projectRoot;
}

void setProjectRoot(std::string root) { g_projectRoot = std::move(root); }

const std::string& projectRoot() { return g_projectRoot; }

namespace {

bool isSeparator(char c, platform::PathStyle style) {
  return c == '/' || (style == platform::PathStyle::kWindows && c == '\\');
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the volume that begins a Windows path: a drive ("C:") or a
// UNC share ("\\server\share"); 0 when there is none.
size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return 2;
  const auto sep = [&](size_t i) { return i < path.size() && (path[i] == '/' || path[i] == '\\'); };
  if (sep(0) && sep(1) && !sep(2) && path.size() > 2) {
    size_t i = 2;
    while (i < path.size() && !sep(i)) ++i;  // server
    // A server without a share, such as \\server, counts as a volume in whole.
    if (i >= path.size()) return path.size();
    ++i;
    if (sep(i)) return 0;                    // no share name
    while (i < path.size() && !sep(i)) ++i;  // share
    return i;
  }
  return 0;
}

}  // namespace

std::string cleanPath(std::string_view path, platform::PathStyle style) {
  const bool windows = style == platform::PathStyle::kWindows;
  const char separator = windows ? '\\' : '/';
  std::string volume;
  if (windows) {
    volume = std::string(path.substr(0, volumeLength(path)));
    for (char& c : volume) {
      if (c == '/') c = '\\';
    }
    path.remove_prefix(volume.size());
  }
  // Nothing follows the volume: C: becomes C:., the current folder of that drive, while a share,
  // longer than two characters, gets the backslash of its root.
  if (path.empty()) return volume.empty() ? "." : volume + (volume.size() > 2 ? "\\" : ".");
  const bool rooted = isSeparator(path.front(), style);
  std::vector<std::string_view> kept;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = i;
    while (end < path.size() && !isSeparator(path[end], style)) ++end;
    std::string_view element = path.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A ".." with no name before it has nothing to cancel: a/../../b cleans to ../b, but /../b
      // to /b, since a root has no parent.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string out = volume;
  if (rooted) out.push_back(separator);
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back(separator);
    out.append(kept[k]);
  }
  // Everything cancelled, as in a/.., and no root was written: "." keeps the result naming a
  // folder.
  if (out.size() == volume.size()) out.append(".");
  return out;
}

bool pathWithin(std::string_view folder, std::string_view path) {
  // Clean paths use the system's own separator.
  const char separator = platform::pathSeparator();
  // In a clean path ".." elements only lead, so what follows the folder
  // climbs back out exactly when it begins with one.
  const auto climbs = [separator](std::string_view rest) {
    return rest == ".." || (rest.starts_with("..") && rest.size() > 2 && rest[2] == separator);
  };
  if (folder.empty() || folder == ".") {
    return path.empty() || (path.front() != separator && !climbs(path));
  }
  if (path == folder) return true;
  if (!path.starts_with(folder)) return false;
  std::string_view rest = path.substr(folder.size());
  if (folder.back() != separator) {
    // The rest is not empty, since equal paths returned above. With folder a/b, the path a/bc
    // leaves "c" and is rejected here.
    if (rest.front() != separator) return false;
    rest.remove_prefix(1);
  }
  return !climbs(rest);
}

namespace {

// Joins `first` and the non-empty parts with the separator and cleans the
// result.
std::string joinOnto(std::string joined, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    // A part that itself begins with a separator only doubles it, and the clean collapses the
    // pair: root and /x give root/x.
    if (!joined.empty()) joined.push_back(platform::pathSeparator());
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
