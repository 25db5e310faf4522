// TemplateEngine: loads a folder of *.gohtml templates into one immutable set
// and renders a named template against a record. Loading happens once per
// site; renders may run on any number of threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "template/records.h"

namespace tmpl {
class TemplateSet;  // the parsed, read-only set
}
struct RenderRoom;  // template/render_room.h

class TemplateEngine {
 public:
  explicit TemplateEngine(std::shared_ptr<const tmpl::TemplateSet> templates);
  ~TemplateEngine();

  // "error rendering template %s: %w" on failure. The render uses and
  // keeps the memory of `room`, which no other thread may use meanwhile.
  Result<std::string> Render(std::string_view name, const ArticleData& data,
                             RenderRoom& room) const;
  Result<std::string> Render(std::string_view name, const IndexData& data, RenderRoom& room) const;

  const tmpl::TemplateSet& templates() const { return *templates_; }

  // Hands back a page that has been written out: its room serves a later
  // render, on any thread, instead of being freed by one thread and
  // allocated again by another. A few dozen pages are kept at most.
  static void RecyclePage(std::string page);

 private:
  std::shared_ptr<const tmpl::TemplateSet> templates_;
};

// "error parsing templates: %w" on failure.
Result<std::unique_ptr<TemplateEngine>> NewTemplateEngine(const std::string& templateDir);
