#include "template/engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "buffered/buffered.h"
#include "template/executor.h"
#include "template/template_set.h"

namespace {

constexpr std::string_view kTemplateSuffix = ".gohtml";

// The names in dir matching *.gohtml (case-sensitively), in byte order. A
// missing or unreadable folder has none.
std::vector<std::string> templateFileNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(kTemplateSuffix)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    return fail("read " + path.string() + ": is a directory");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("open " + path.string() + ": " + std::strerror(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("read " + path.string() + ": read error");
  return text;
}

Result<std::shared_ptr<tmpl::TemplateSet>> loadTemplateSet(const std::string& templateDir) {
  std::vector<std::string> names = templateFileNames(templateDir);
  std::filesystem::path dir(templateDir);
  if (names.empty()) {
    return fail("pattern matches no files: " + (dir / "*.gohtml").string());
  }
  auto set = std::make_shared<tmpl::TemplateSet>();
  for (const std::string& name : names) {
    auto text = readWholeFile(dir / name);
    if (!text) return std::unexpected(text.error());
    Status parsed = tmpl::parseTemplateText(*set, name, *text);
    if (!parsed) return std::unexpected(parsed.error());
  }
  return set;
}

template <class Record>
Result<std::string> renderRecord(const tmpl::TemplateSet& set, std::string_view name,
                                 const Record& data) {
  std::string page;
  StringSink sink(page);
  bufferedWriter writer(sink);
  Status status = tmpl::executeTemplate(set, name, tmpl::Value::of(data), writer);
  if (!status) {
    std::string context = "error rendering template ";
    context.append(name);
    return std::unexpected(wrapError(context, status.error()));
  }
  (void)writer.Flush();  // the destination is memory and cannot fail
  return page;
}

}  // namespace

TemplateEngine::TemplateEngine(std::shared_ptr<const tmpl::TemplateSet> templates)
    : templates_(std::move(templates)) {}

TemplateEngine::~TemplateEngine() = default;

Result<std::string> TemplateEngine::Render(std::string_view name, const ArticleData& data) const {
  return renderRecord(*templates_, name, data);
}

Result<std::string> TemplateEngine::Render(std::string_view name, const IndexData& data) const {
  return renderRecord(*templates_, name, data);
}

Result<std::unique_ptr<TemplateEngine>> NewTemplateEngine(const std::string& templateDir) {
  auto set = loadTemplateSet(templateDir);
  if (!set) return std::unexpected(wrapError("error parsing templates", set.error()));
  return std::make_unique<TemplateEngine>(std::move(*set));
}
