/*
 * Builds a comparison key by walking the path element by element, normalising each one and joining
 * them with a single kind of separator.
 */
#include "base/folder_identity.h"

std::string folderIdentity(std::string_view cleanPath, platform::PathStyle style) {
  if (style == platform::PathStyle::kPosix) return std::string(cleanPath);
  std::string key;
  key.reserve(cleanPath.size());
  size_t start = 0;
  // The <= lets a trailing separator yield one last empty element. "a/b. " splits into "a" and "b.
  // ", the latter trimmed to "b".
  while (start <= cleanPath.size()) {
    size_t end = cleanPath.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = cleanPath.size();
    std::string_view element = cleanPath.substr(start, end - start);
    // "." and ".." keep their meaning; any other name loses what the
    // system would not store.
    if (element != "." && element != "..") {
      while (!element.empty() && (element.back() == '.' || element.back() == ' ')) {
        element.remove_suffix(1);
      }
    }
    key.append(platform::fileNameKey(element));
    if (end == cleanPath.size()) break;
    key.push_back('\\');
    start = end + 1;
  }
  return key;
}
