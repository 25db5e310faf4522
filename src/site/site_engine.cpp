/*
 * Adapts the general template engine to the site: each Render turns its record into a template
 * value and lends the engine only the template part of the room, and failures reach the caller as
 * they are.
 */
#include "site/site_engine.h"

#include "site/record_types.h"
#include "site/site_functions.h"

Result<std::string> SiteEngine::Render(std::string_view name, const ArticleData& data,
                                       RenderRoom& room) const {
  return engine_->Render(name, valueOf(data), room.templates);
}

Result<std::string> SiteEngine::Render(std::string_view name, const IndexData& data,
                                       RenderRoom& room) const {
  return engine_->Render(name, valueOf(data), room.templates);
}

Result<std::unique_ptr<SiteEngine>> NewSiteEngine(const std::string& templateDir) {
  // The site's types are described before any template selects a field.
  siteTypes();
  // The site's functions go in with the folder, because parsing needs them.
  auto engine = NewTemplateEngine(templateDir, siteFunctions());
  if (!engine) return std::unexpected(engine.error());
  return std::make_unique<SiteEngine>(std::move(*engine));
}
