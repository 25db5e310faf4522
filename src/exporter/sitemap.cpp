#include "exporter/sitemap.h"

#include <cerrno>
#include <optional>

#include "base/console.h"
#include "base/platform.h"
#include "exporter/file_output.h"
#include "exporter/replace_file.h"
#include "text/html_escape.h"

void appendSitemapEntry(std::string& out, std::string_view pageURL) {
  out.append("  <url><loc>");
  appendHtmlEscaped(out, pageURL);
  out.append("</loc></url>\n");
}

std::unique_ptr<SitemapFile> SitemapFile::create(const std::string& path) {
  int fd = -1;
  std::string writtenPath = path;
  if (path.find('\0') != std::string::npos) {
    // A NUL byte would silently cut the name short at the system call.
    errno = EINVAL;
  } else if (replaceableByRename(path)) {
    writtenPath = temporaryNameFor(path);
    fd = platform::createFile(writtenPath, /*readable=*/true, 0666);
  } else {
    fd = openToOverwrite(path, 0666);
  }
  if (fd < 0) {
    // Told by the sitemap's own name: the temporary one fails for the same
    // reasons (a missing or unwritable folder).
    writeStdout("Warning: could not create sitemap: " + fileError("open", path, errno).message +
                "\n");
    return nullptr;
  }
  std::unique_ptr<SitemapFile> file(new SitemapFile(path, std::move(writtenPath), fd));
  (void)file->writer_.WriteString(kSitemapHead);
  return file;
}

SitemapFile::SitemapFile(std::string path, std::string writtenPath, int fd)
    : path_(std::move(path)),
      writtenPath_(std::move(writtenPath)),
      fd_(fd),
      sink_(fd),
      writer_(sink_) {}

SitemapFile::~SitemapFile() {
  if (fd_ < 0) return;
  if (inPlace()) {
    // Left unfinished: still no old bytes after the new ones.
    (void)cutToLength(fd_, writtenLength(fd_), path_);
    platform::closeFile(fd_);
    return;
  }
  platform::closeFile(fd_);
  discardTemporary(writtenPath_);
}

void SitemapFile::track(const SiteFiles* files, ProducedFiles* produced) {
  // Written in place, it is no plain file of the site to keep an entry of.
  if (files == nullptr || inPlace()) return;
  files_ = files;
  produced_ = produced;
  hasher_ = std::make_unique<ContentHasher>();
  hasher_->add(kSitemapHead);
}

void SitemapFile::add(std::string_view pageURL) {
  line_.clear();
  appendSitemapEntry(line_, pageURL);
  if (hasher_) hasher_->add(line_);
  // The writer keeps its first error and drops what follows; finish()
  // reports it.
  (void)writer_.WriteString(line_);
}

bool SitemapFile::finish() {
  if (fd_ < 0) return true;
  (void)writer_.WriteString(kSitemapTail);
  Status flushed = writer_.Flush();
  platform::FileStamp stamp;
  if (hasher_) {
    hasher_->add(kSitemapTail);
    // A rename keeps the modification time.
    stamp = platform::openFileStamp(fd_);
  }
  // Written over in place from its start, whatever an earlier, longer
  // sitemap left beyond the new end goes, also after a failed write.
  Status cut = inPlace() ? cutToLength(fd_, writtenLength(fd_), path_) : Status();
  const int closeErr = platform::closeFile(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  std::string problem;
  if (!flushed) {
    problem = "write " + path_ + ": " + flushed.error().message;
  } else if (!cut) {
    problem = cut.error().message;
  } else if (closeErr != 0) {
    problem = fileError("close", path_, closeErr).message;
  }
  if (!inPlace()) {
    // Only a whole sitemap replaces the old one.
    std::optional<ManifestEntry> same;
    ContentDigest digest;
    if (problem.empty() && hasher_) {
      digest = hasher_->digest();
      same = files_->unchanged("sitemap.xml", digest, path_);
    }
    if (!problem.empty() || same) {
      // An unchanged sitemap keeps its file and its time.
      discardTemporary(writtenPath_);
    } else if (Status placed = renameIntoPlace(writtenPath_, path_); !placed) {
      problem = placed.error().message;
    }
    if (problem.empty() && hasher_) {
      produced_->push_back(same ? std::move(*same)
                                : SiteFiles::entryFor("sitemap.xml", std::move(digest), stamp));
    }
  }
  if (problem.empty()) return true;
  writeStdout("Warning: could not write file " + path_ + ": " + problem + "\n");
  return false;
}

bool writeSitemap(const std::string& path, std::span<const std::string> pageURLs,
                  const SiteFiles* files, ProducedFiles* produced) {
  std::unique_ptr<SitemapFile> file = SitemapFile::create(path);
  if (!file) return false;
  file->track(files, produced);
  for (const std::string& url : pageURLs) file->add(url);
  return file->finish();
}
