// SiteEngine: a site's templates, loaded with the site's functions, and
// rendered against the site's records. Loading happens once per site;
// renders may run on any number of threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "site/records.h"
#include "site/render_room.h"
#include "template/engine.h"

class SiteEngine {
 public:
  explicit SiteEngine(std::unique_ptr<TemplateEngine> engine) : engine_(std::move(engine)) {}

  // "error rendering template %s: %w" on failure. The render uses and
  // keeps the memory of `room`, which no other thread may use meanwhile.
  Result<std::string> Render(std::string_view name, const ArticleData& data,
                             RenderRoom& room) const;
  Result<std::string> Render(std::string_view name, const IndexData& data, RenderRoom& room) const;

  const TemplateEngine& templates() const { return *engine_; }

  // Hands back a page that has been written out, for a later render.
  static void RecyclePage(std::string page) { TemplateEngine::RecyclePage(std::move(page)); }

 private:
  std::unique_ptr<TemplateEngine> engine_;
};

// "error parsing templates: %w" on failure.
Result<std::unique_ptr<SiteEngine>> NewSiteEngine(const std::string& templateDir);
