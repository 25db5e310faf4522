// TemplateSet: the named templates of one loaded folder. It is filled while
// loading and only read afterwards, so renders share it without locks.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "template/functions.h"
#include "template/nodes.h"

namespace tmpl {

class TemplateSet {
 public:
  // Its templates call `functions` (which must outlive the set) and the
  // built-ins, the former winning where both have a name.
  explicit TemplateSet(std::span<const Function> functions = {}) : functions_(functions) {}
  TemplateSet(const TemplateSet&) = delete;
  TemplateSet& operator=(const TemplateSet&) = delete;

  // The template of that name, or null.
  const Tree* find(std::string_view name) const;
  std::vector<std::string> names() const;
  std::span<const Function> functions() const { return functions_; }

  // Adds the trees parsed from one file. A later definition replaces an
  // earlier one of the same name, except that an empty one (white space and
  // comments only) never replaces a non-empty one.
  void add(std::vector<std::shared_ptr<Tree>> trees);

 private:
  // Points every {{template}} call at the template now holding its name.
  void link();

  std::span<const Function> functions_;
  std::map<std::string, std::shared_ptr<Tree>, std::less<>> trees_;
};

// Parses text as the template called name (normally a file's base name) and
// adds it, with everything it defines, to set. Fails without changing the
// set when the text does not parse.
Status parseTemplateText(TemplateSet& set, std::string_view name, std::string_view text);

}  // namespace tmpl
