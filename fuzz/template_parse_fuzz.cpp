// Template texts as operators write them by hand: whatever the bytes, the
// parser either fills the set or reports an error, and a failed text leaves
// the set as it was. A NUL byte splits the input into several files, loaded
// one after the other into one set, so that definitions meet across files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_functions.h"
#include "template/template_set.h"

namespace {

std::vector<std::string_view> splitFiles(std::string_view input) {
  std::vector<std::string_view> files;
  size_t start = 0;
  while (files.size() < 3) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) break;
    files.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  files.push_back(input.substr(start));
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  tmpl::TemplateSet set(siteFunctions());
  const char* names[] = {"a.gohtml", "article.gohtml", "index.gohtml", "z.gohtml"};
  std::vector<std::string_view> files = splitFiles(input);
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<std::string> before = set.names();
    Status parsed = tmpl::parseTemplateText(set, names[i], files[i]);
    if (!parsed) {
      if (parsed.error().message.empty()) std::abort();  // every fault is described
      if (set.names() != before) std::abort();           // and changes nothing
    } else if (set.find(names[i]) == nullptr) {
      std::abort();  // a parsed file is in the set under its own name
    }
  }
  return 0;
}
