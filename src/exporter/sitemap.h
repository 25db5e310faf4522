// sitemap.xml: the list of a site's article pages, written either entry by
// entry while a sequential run goes (SitemapFile) or whole at the end of a
// parallel run (writeSitemap). Both give the same format.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "buffered/buffered.h"

// The XML declaration and the opening urlset tag.
inline constexpr std::string_view kSitemapHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
// The closing tag; the file ends without a line feed.
inline constexpr std::string_view kSitemapTail = "</urlset>";

// Appends "  <url><loc>%s</loc></url>\n" with the HTML-escaped page URL.
void appendSitemapEntry(std::string& out, std::string_view pageURL);

// An open sitemap.xml with its 64 KiB buffer.
class SitemapFile {
 public:
  // Opens the file to be written over (created when missing) and buffers
  // the head lines; finish() cuts off whatever an older sitemap left. Prints
  // "Warning: could not create sitemap: %v" and returns null on failure.
  static std::unique_ptr<SitemapFile> create(const std::string& path);

  SitemapFile(const SitemapFile&) = delete;
  SitemapFile& operator=(const SitemapFile&) = delete;
  ~SitemapFile();

  // Appends the entry line of one page URL (unescaped).
  void add(std::string_view pageURL);

  // Writes the closing tag, flushes and closes. A write, flush or close
  // that failed is reported once as "Warning: could not write file %s: %v".
  void finish();

 private:
  SitemapFile(std::string path, int fd);

  std::string path_;
  int fd_;
  FdSink sink_;
  bufferedWriter writer_;
  std::string line_;  // reused for each entry line
};

// Writes a complete sitemap holding `pageURLs` in order.
void writeSitemap(const std::string& path, std::span<const std::string> pageURLs);
