// sitemap.xml: the list of a site's article pages, written either entry by
// entry while a sequential run goes (SitemapFile) or whole at the end of a
// parallel run (writeSitemap). Both give the same format.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "buffered/buffered.h"
#include "exporter/content_hash.h"
#include "exporter/site_files.h"

// The XML declaration and the opening urlset tag.
inline constexpr std::string_view kSitemapHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
// The closing tag; the file ends without a line feed.
inline constexpr std::string_view kSitemapTail = "</urlset>";

// Appends "  <url><loc>%s</loc></url>\n" with the HTML-escaped page URL.
void appendSitemapEntry(std::string& out, std::string_view pageURL);

// An open sitemap.xml with its 64 KiB buffer. A sitemap grows while its
// site is built, so it is written under a temporary name and renamed into
// place by finish(): until then the old sitemap stays as it was, also when
// the run stops half way. (A link, device or folder at its name is written
// through in place instead, as any page path would be.)
class SitemapFile {
 public:
  // Opens the file to be written (created when missing) and buffers the
  // head lines. Prints "Warning: could not create sitemap: %v" and returns
  // null on failure.
  static std::unique_ptr<SitemapFile> create(const std::string& path);

  SitemapFile(const SitemapFile&) = delete;
  SitemapFile& operator=(const SitemapFile&) = delete;
  // Unfinished, it is dropped: the old sitemap stays.
  ~SitemapFile();

  // Keeps the manifest: the sitemap's bytes are hashed as they are
  // written, and finish() leaves a sitemap.xml that already holds them
  // alone, listing the file in `produced` either way.
  void track(const SiteFiles* files, ProducedFiles* produced);

  // Appends the entry line of one page URL (unescaped).
  void add(std::string_view pageURL);

  // Writes the closing tag, flushes, closes and puts the file in place. A
  // write, flush, close or rename that failed is reported once as
  // "Warning: could not write file %s: %v", and false is returned.
  bool finish();

 private:
  SitemapFile(std::string path, std::string writtenPath, int fd);

  bool inPlace() const { return writtenPath_ == path_; }

  std::string path_;
  std::string writtenPath_;  // the temporary name, or path_ when written in place
  int fd_;
  FdSink sink_;
  bufferedWriter writer_;
  std::string line_;  // reused for each entry line
  const SiteFiles* files_ = nullptr;
  ProducedFiles* produced_ = nullptr;
  std::unique_ptr<ContentHasher> hasher_;
};

// Writes a complete sitemap holding `pageURLs` in order; false when it
// could not be written (a warning told why). With `files`, as track().
bool writeSitemap(const std::string& path, std::span<const std::string> pageURLs,
                  const SiteFiles* files = nullptr, ProducedFiles* produced = nullptr);
