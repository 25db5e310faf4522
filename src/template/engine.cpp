#include "template/engine.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "base/platform.h"
#include "buffered/buffered.h"
#include "template/executor.h"
#include "template/render_room.h"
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

Result<std::shared_ptr<tmpl::TemplateSet>> loadTemplateSet(
    const std::string& templateDir, std::span<const tmpl::Function> functions) {
  std::vector<std::string> names = templateFileNames(templateDir);
  if (names.empty()) {
    return fail("pattern matches no files: " + inDir(templateDir, "*.gohtml"));
  }
  auto set = std::make_shared<tmpl::TemplateSet>(functions);
  for (const std::string& name : names) {
    auto text = readWholeFile(inDir(templateDir, name));
    if (!text) return std::unexpected(text.error());
    Status parsed = tmpl::parseTemplateText(*set, name, *text);
    if (!parsed) return std::unexpected(parsed.error());
  }
  return set;
}

// Pages handed back by the threads that wrote them, for renders to fill
// again: a page is built on one thread and written out by another, and
// freeing it there and allocating anew here costs the allocator more than
// passing the room back. As many are kept as a sequential run has pages
// waiting to be written, and none of unusual size.
class PageRoom {
 public:
  void giveBack(std::string page) {
    if (page.capacity() > kMaxKeptRoom) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (pages_.size() < kMaxKeptPages) pages_.push_back(std::move(page));
  }
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pages_.empty()) return std::string();
    std::string page = std::move(pages_.back());
    pages_.pop_back();
    return page;
  }

 private:
  static constexpr size_t kMaxKeptPages = 80;
  static constexpr size_t kMaxKeptRoom = 64 * 1024;
  std::mutex mutex_;
  std::vector<std::string> pages_;
};

PageRoom& pageRoom() {
  static PageRoom room;
  return room;
}

}  // namespace

TemplateEngine::TemplateEngine(std::shared_ptr<const tmpl::TemplateSet> templates)
    : templates_(std::move(templates)) {}

TemplateEngine::~TemplateEngine() = default;

Result<std::string> TemplateEngine::Render(std::string_view name, const tmpl::Value& data,
                                           TemplateRoom& room) const {
  // Room for the page is taken before the template runs: a page handed
  // back, with as much room as the last page built with this room (pages
  // of a site are much alike).
  std::string page = pageRoom().take();
  page.clear();
  page.reserve(room.lastPageSize);
  StringSink sink(page);
  bufferedWriter writer(sink, room.writerBuffer);
  Status status = tmpl::executeTemplate(*templates_, name, data, writer, room.executor);
  if (!status) {
    std::string context = "error rendering template ";
    context.append(name);
    return std::unexpected(wrapError(context, status.error()));
  }
  (void)writer.Flush();  // the destination is memory and cannot fail
  room.lastPageSize = page.size();
  return page;
}

void TemplateEngine::RecyclePage(std::string page) { pageRoom().giveBack(std::move(page)); }

Result<std::unique_ptr<TemplateEngine>> NewTemplateEngine(
    const std::string& templateDir, std::span<const tmpl::Function> functions) {
  auto set = loadTemplateSet(templateDir, functions);
  if (!set) return std::unexpected(wrapError("error parsing templates", set.error()));
  return std::make_unique<TemplateEngine>(std::move(*set));
}
