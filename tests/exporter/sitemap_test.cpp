/*
 * Checks the sitemap writer byte by byte, both when it gets the whole URL list at once and when
 * entries are added one at a time between create and finish. The two ways must give identical
 * files. Output is captured to show that success prints nothing and that failures to create or
 * write each print one warning.
 */
#include "exporter/sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/site_fixture.h"

namespace {

using testing_support::CapturedStdout;
using testing_support::readFile;
using testing_support::TempDir;

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";

TEST(Sitemap, WholeFileIsExactWithEscapedLocations) {
  TempDir dir;
  const std::string path = (dir.path() / "sitemap.xml").string();
  // The second URL holds the five characters that need escaping; the two quotes come out as
  // numeric references.
  const std::vector<std::string> urls = {"https://h/b/a.html", "https://h/b/fish&chips<\"'>.html"};
  CapturedStdout captured;
  writeSitemap(path, urls);
  EXPECT_EQ(captured.finish(), "");
  EXPECT_EQ(readFile(path), kHead +
                                "  <url><loc>https://h/b/a.html</loc></url>\n"
                                "  <url><loc>https://h/b/fish&amp;chips&lt;&#34;&#39;&gt;.html"
                                "</loc></url>\n"
                                "</urlset>");
  // The sizes of the two header lines, each with its newline.
  EXPECT_EQ(kHead.size(), 39u + 61u);
}

TEST(Sitemap, IncrementalFileMatchesWholeFileAndMayBeEmpty) {
  TempDir dir;
  const std::string path = (dir.path() / "sitemap.xml").string();
  // The new file is far shorter, so without truncation a tail of the old text would remain after
  // the closing tag.
  testing_support::writeFile(path, std::string(100000, 'o'));  // an older, longer one
  auto file = SitemapFile::create(path);
  ASSERT_TRUE(file);
  file->finish();
  EXPECT_EQ(readFile(path), kHead + "</urlset>");

  // More entries than one 64 KiB buffer holds.
  std::vector<std::string> urls;
  // At roughly 50 bytes an entry this makes about 150 KB, so the buffer is flushed in the middle
  // of the list more than once.
  for (int i = 0; i < 3000; ++i)
    urls.push_back(testing_support::numbered("https://h/b/page-", i) + ".html");
  file = SitemapFile::create(path);
  for (const auto& url : urls) file->add(url);
  file->finish();
  const std::string incremental = readFile(path);
  writeSitemap(path, urls);
  EXPECT_EQ(incremental, readFile(path));
  EXPECT_TRUE(incremental.ends_with("page-2999.html</loc></url>\n</urlset>"));
}

TEST(Sitemap, CreateAndWriteFailuresAreReported) {
  TempDir dir;
  const std::string missing = (dir.path() / "none" / "sitemap.xml").string();
  {
    CapturedStdout captured;
    // A failed create prints the warning itself and returns null, so callers only need to skip the
    // sitemap.
    EXPECT_EQ(SitemapFile::create(missing), nullptr);
    writeSitemap(missing, std::vector<std::string>{"u"});
    EXPECT_EQ(captured.finish(), "Warning: could not create sitemap: open " + missing +
                                     ": No such file or directory\n"
                                     "Warning: could not create sitemap: open " +
                                     missing + ": No such file or directory\n");
  }
  const std::string full = (dir.path() / "sitemap.xml").string();
  // The link lets the open succeed and the write fail, which gives the other warning.
  std::filesystem::create_symlink("/dev/full", full);
  CapturedStdout captured;
  writeSitemap(full, std::vector<std::string>{"u"});
  EXPECT_EQ(captured.finish(), "Warning: could not write file " + full + ": write " + full +
                                   ": No space left on device\n");
}

}  // namespace
