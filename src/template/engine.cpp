#include "template/engine.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/platform.h"
#include "base/prefetch.h"
#include "buffered/buffered.h"
#include "template/executor.h"
#include "template/template_set.h"

namespace {

constexpr std::string_view kTemplateSuffix = ".gohtml";

// The names in dir matching *.gohtml (case-sensitively), in byte order. A
// missing or unreadable folder has none.
std::vector<std::string> templateFileNames(const std::string& dir) {
  std::vector<std::string> names;
  Result<std::vector<platform::FolderEntry>> entries =
      platform::listFolder(dir.empty() ? "." : dir, true);
  if (!entries) return names;
  for (platform::FolderEntry& entry : *entries) {
    if (entry.name.ends_with(kTemplateSuffix)) names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `name` in `dir`, joined with the system's separator.
std::string inDir(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && !platform::isPathSeparator(path.back())) {
    path.push_back(platform::pathSeparator());
  }
  path.append(name);
  return path;
}

Result<std::string> readWholeFile(const std::string& path) {
  if (platform::pathStatus(path).isFolder) return fail("read " + path + ": is a directory");
  const int fd = platform::openForReading(path);
  if (fd < 0) return fail("open " + path + ": " + platform::systemMessage(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const std::ptrdiff_t n = platform::readSome(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      platform::closeFile(fd);
      return fail("read " + path + ": read error");
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  platform::closeFile(fd);
  return text;
}

Result<std::shared_ptr<tmpl::TemplateSet>> loadTemplateSet(const std::string& templateDir) {
  std::vector<std::string> names = templateFileNames(templateDir);
  if (names.empty()) {
    return fail("pattern matches no files: " + inDir(templateDir, "*.gohtml"));
  }
  auto set = std::make_shared<tmpl::TemplateSet>();
  for (const std::string& name : names) {
    auto text = readWholeFile(inDir(templateDir, name));
    if (!text) return std::unexpected(text.error());
    Status parsed = tmpl::parseTemplateText(*set, name, *text);
    if (!parsed) return std::unexpected(parsed.error());
  }
  return set;
}

template <class Record>
Result<std::string> renderRecord(const tmpl::TemplateSet& set, std::string_view name,
                                 const Record& data) {
  // Room for the page is taken before the template runs, as much as the
  // last page this thread built (pages of a site are much alike), and asked
  // for ready to be written: it last held a page another thread read, and
  // copying the page into it cold would wait on every line.
  thread_local size_t lastPageSize = 0;
  std::string page;
  page.reserve(lastPageSize);
  prefetch::bytesToWrite(page.data(), page.capacity());
  StringSink sink(page);
  bufferedWriter writer(sink);
  Status status = tmpl::executeTemplate(set, name, tmpl::Value::of(data), writer);
  if (!status) {
    std::string context = "error rendering template ";
    context.append(name);
    return std::unexpected(wrapError(context, status.error()));
  }
  (void)writer.Flush();  // the destination is memory and cannot fail
  lastPageSize = page.size();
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
