// The files of a site besides its pages: the copied page-head scripts and
// robots.txt, plus the inject snippets and script elements pages carry.
#include "base/project_path.h"
#include "base/seams.h"
#include "exporter/file_output.h"
#include "exporter/replace_file.h"
#include "exporter/site_exporter.h"

namespace {

constexpr std::string_view kScripts[] = {"ars.js", "head1.js", "head2.js"};
constexpr std::string_view kSnippets[] = {"footer.php", "adsinarticle.php"};

// The name without its extension (from the last '.' of the last element).
std::string withoutExtension(std::string_view name) {
  const size_t dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace

std::map<std::string, std::string> loadInjectFiles(const std::string& injectFolder) {
  const std::string folder = projectPath({injectFolder});
  std::map<std::string, std::string> files;
  for (std::string_view name : kSnippets) {
    // A missing or unreadable snippet just leaves its place empty.
    if (auto content = readWholeFile(inFolder(folder, name))) {
      files[withoutExtension(name)] = std::move(*content);
    }
  }
  return files;
}

std::string SiteExporter::generateHeaderInjection() const {
  // Built from the bucket name as given, trailing '/' included.
  std::string scripts;
  for (std::string_view name : kScripts) {
    if (!scripts.empty()) scripts.push_back('\n');
    scripts.append("<script src=\"").append(endpoint_).append("/").append(bucket_);
    scripts.append("/").append(name).append("\"></script>");
  }
  return scripts;
}

void SiteExporter::copyJsFiles(SiteReport& report) {
  const std::string injectFolder = projectPath({config_.InjectFolder});
  for (std::string_view name : kScripts) {
    const std::string source = inFolder(injectFolder, name);
    const std::string destination = inFolder(exportPath_, name);
    if (pathState(source) != PathState::kExists) continue;
    // A copy already in the site folder is kept, even when it differs.
    if (pathState(destination) != PathState::kMissing) continue;
    // A script the inject folder cannot give is simply not copied; a copy
    // that cannot be made is reported like a page. Since a copy that
    // exists is kept, one cut short would stay broken: it only ever appears
    // whole, renamed into place.
    auto content = readWholeFile(source);
    if (!content) continue;
    seams::reached("script-copy");
    const auto copy = [&](platform::FileStamp* stamp) {
      return writeFileReplacing(destination, *content, 0644, stamp);
    };
    const bool copied = siteFiles_ ? siteFiles_->write(name, destination, *content, produced_, copy)
                                   : copy(nullptr);
    if (!copied) ++report.otherFilesFailed;
  }
}

void SiteExporter::generateRobotsTxt(SiteReport& report) {
  // Rewritten on every run; it names sitemap.xml even when sitemaps are off.
  const std::string robots = "User-agent: *\nAllow: /\nSitemap: " + baseURL_ + "/sitemap.xml\n";
  if (!writeSiteFile("robots.txt", inFolder(exportPath_, "robots.txt"), robots, 0644, produced_)) {
    ++report.otherFilesFailed;
  }
}
