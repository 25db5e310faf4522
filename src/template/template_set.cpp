/*
 * Merges parsed trees into a map by name, then points every template call at the current holder of
 * its name, so a call may be loaded before its definition.
 */
#include "template/template_set.h"

#include "template/parser.h"

namespace tmpl {

const Tree* TemplateSet::find(std::string_view name) const {
  auto it = trees_.find(name);
  return it == trees_.end() ? nullptr : it->second.get();
}

std::vector<std::string> TemplateSet::names() const {
  std::vector<std::string> out;
  for (const auto& [name, tree] : trees_) out.push_back(name);
  return out;
}

void TemplateSet::add(std::vector<std::shared_ptr<Tree>> trees) {
  for (auto& tree : trees) {
    auto it = trees_.find(tree->name);
    if (it == trees_.end()) {
      trees_.emplace(tree->name, std::move(tree));
    } else if (!isEmptyTree(*tree) || isEmptyTree(*it->second)) {
      // The set lets go of the old tree here, so calls still targeting it are stale until link()
      // runs.
      it->second = std::move(tree);
    }
  }
  link();
}

void TemplateSet::link() {
  for (auto& [name, tree] : trees_) {
    // A name with no template yet gives a null target, which a later add() can fill.
    for (TemplateNode* call : tree->calls) call->target = find(call->name);
  }
}

Status parseTemplateText(TemplateSet& set, std::string_view name, std::string_view text) {
  auto trees = parseTemplate(name, text, set.functions());
  if (!trees) return std::unexpected(trees.error());
  set.add(std::move(*trees));
  return {};
}

}  // namespace tmpl
