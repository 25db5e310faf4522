// Test support for the site exporter: a throw-away project root with
// templates and inject files, article builders, and a way to run one
// exporter while capturing what it prints on standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/project_path.h"
#include "records/article.h"
#include "exporter/exporter.h"
#include "records/config.h"
#include "support/project.h"

namespace testing_support {

// Sends standard output (file descriptor 1) into a temporary file until
// finish() restores it and returns what was written.
class CapturedStdout {
 public:
  CapturedStdout() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    fd_ = fileno(file_);
    saved_ = dup(STDOUT_FILENO);
    dup2(fd_, STDOUT_FILENO);
  }
  ~CapturedStdout() { finish(); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  std::string finish() {
    if (saved_ < 0) return text_;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
    lseek(fd_, 0, SEEK_SET);
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) text_.append(buffer, size_t(n));
    std::fclose(file_);
    return text_;
  }

 private:
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  int saved_ = -1;
  std::string text_;
};

// prefix followed by the decimal number; appended in place, which also
// keeps GCC 12's -Wrestrict false alarm on "literal" + std::string away.
inline std::string numbered(std::string_view prefix, long number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

// Article number `id` (counting from 1): slug "a<id>", keyword "kw <id>",
// title "Title <id>", one paragraph, one image, three related keywords.
inline SnippetArticle makeArticle(int id) {
  SnippetArticle article;
  const std::string n = std::to_string(id);
  article.ID = id;
  article.Keyword = "kw " + n;
  article.Slug = "a" + n;
  article.AITitle = "Title " + n;
  article.Images = {Image{"https://img.example/" + n + ".jpg", "Image " + n}};
  article.Snippet.RelatedKW = {"k0", "k1", "k2"};
  article.Snippet.Description = {"Paragraph of " + n + "."};
  article.CreatedAt = "2024-03-05 14:07:09";
  return article;
}

inline std::vector<SnippetArticle> makeArticles(int count) {
  std::vector<SnippetArticle> articles;
  for (int id = 1; id <= count; ++id) articles.push_back(makeArticle(id));
  return articles;
}

// Lines of `text` (without their line feeds).
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Names of the regular files in a folder.
inline std::set<std::string> fileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A project root for exporters built in this process. The site of bucket
// "bucket" and foldering "site" lands in <root>/export/site.
class SiteProject {
 public:
  SiteProject() {
    setProjectRoot(dir_.path().string());
    config.ExportFolder = "export";
    config.InjectFolder = "inject";
    config.SplitSize = 5000;
    config.WorkerCount = 1;
  }
  ~SiteProject() { setProjectRoot(""); }

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path site() const { return dir_.path() / "export" / "site"; }
  std::string sitePath(const std::string& name) const { return (site() / name).string(); }

  void write(const std::string& relative, const std::string& content) const {
    writeFile(dir_.path() / relative, content);
  }
  std::string read(const std::string& relative) const { return readFile(dir_.path() / relative); }
  std::string readPage(const std::string& name) const { return readFile(site() / name); }
  bool siteHas(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(site() / name));
  }

  // Builds an exporter and runs it over `articles`; returns standard output
  // of both steps.
  std::string exportSite(std::span<const SnippetArticle> articles,
                         const std::string& bucket = "bucket",
                         const std::string& foldering = "site",
                         const std::string& author = "Jane Doe") const {
    CapturedStdout captured;
    std::unique_ptr<Exporter> exporter = NewExporter(config, bucket, foldering, author);
    exporter->Run(articles);
    return captured.finish();
  }

  Config config;

 private:
  TempDir dir_;
};

}  // namespace testing_support
