// TemplateEngine: loads a folder of *.gohtml templates into one immutable set
// and renders a named template against a record of its caller's types,
// with the functions its caller registered. Loading happens once per site;
// renders may run on any number of threads at once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "template/functions.h"
#include "template/value.h"

namespace tmpl {
class TemplateSet;  // the parsed, read-only set
}
struct TemplateRoom;  // template/render_room.h

class TemplateEngine {
 public:
  explicit TemplateEngine(std::shared_ptr<const tmpl::TemplateSet> templates);
  ~TemplateEngine();

  // "error rendering template %s: %w" on failure. The render uses and
  // keeps the memory of `room`, which no other thread may use meanwhile.
  Result<std::string> Render(std::string_view name, const tmpl::Value& data,
                             TemplateRoom& room) const;

  const tmpl::TemplateSet& templates() const { return *templates_; }

  // Hands back a page that has been written out: its room serves a later
  // render, on any thread, instead of being freed by one thread and
  // allocated again by another. A few dozen pages are kept at most.
  static void RecyclePage(std::string page);

 private:
  std::shared_ptr<const tmpl::TemplateSet> templates_;
};

// "error parsing templates: %w" on failure. The templates call `functions`
// (which must outlive the engine) and the built-ins.
Result<std::unique_ptr<TemplateEngine>> NewTemplateEngine(
    const std::string& templateDir, std::span<const tmpl::Function> functions = {});
