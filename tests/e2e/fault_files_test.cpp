// Faults of the file system met while sites are written: every one ends in
// its warning, the run goes on, and no file that could not be written
// completely passes for written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Layout;
using fault::Project;
using fault::Warning;

// These tests break one part of a project's file system, run the program on it as a child process
// and compare its exit status, standard error, printed warnings and resulting files with what is
// expected. A test calls fault::prepare first, since the damage is done to, or placed beside, what
// that writes, and then adds articles and starts the run. Status 3 goes with the summary built by
// fault::incomplete, which counts pages apart from other files; the inject test alone expects
// status 0 from a damaged project. Where the order of warnings matters, they are cut out between
// the exact header and closing text of a clean run.
const std::string kSitemapHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";

// Maps file name to full content for the regular files directly inside the folder; subfolders are
// skipped and not searched. Comparing two such maps with == notices an added, a missing and a
// changed file at once.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = testing_support::readFile(entry.path());
    }
  }
  return files;
}

// The parent of the export folder is a regular file, so nothing can be created below it, whatever
// the user's rights. Seven warnings appear but only six failures are counted: three pages, plus
// robots.txt, the sitemap and index.html as the three other files. The warning about the export
// path itself is not counted.
TEST(FaultFilesTest, ExportFolderThatCannotBeCreatedWarnsForEveryFile) {
  Project project;
  Layout layout{.mappings = 1, .exportFolder = "blocker/export"};
  fault::prepare(project, layout);
  project.write("blocker", "a file where the export folder's parent should be");
  project.addArticles("a.db", 1, 3);

  // The closing text still reports 3 articles, because that total counts articles streamed, not
  // pages written.
  auto result = fault::run(project);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, fault::incomplete(3, 3, 1));
  std::vector<std::string> warnings =
      fault::linesBetween(result.out, fault::runHeader(layout) + fault::siteLine(1, 3),
                          fault::completedLine(1) + fault::closing(3));

  const std::string site = project.path("blocker/export/site-1").string();
  // The order matters, as entry i is compared with line i: folder, robots.txt, sitemap, pages by
  // id, index. The two prefixes without a path stop before whatever the line says next;
  // expectWarning then looks for the reason anywhere after the prefix.
  const std::vector<Warning> expected = {
      {"Warning: could not create export path: ", "Not a directory"},
      {"Warning: could not create file " + site + "/robots.txt: ", "Not a directory"},
      {"Warning: could not create sitemap: ", "Not a directory"},
      {"Warning: could not create file " + site + "/article-1.html: ", "Not a directory"},
      {"Warning: could not create file " + site + "/article-2.html: ", "Not a directory"},
      {"Warning: could not create file " + site + "/article-3.html: ", "Not a directory"},
      {"Warning: could not create file " + site + "/index.html: ", "Not a directory"},
  };
  // This must be an ASSERT: the loop below indexes warnings by the size of expected, and
  // linesBetween returns an empty list when the output is not framed as expected.
  ASSERT_EQ(warnings.size(), expected.size()) << result.out;
  for (size_t i = 0; i < expected.size(); ++i) fault::expectWarning(warnings[i], expected[i]);
  EXPECT_EQ(project.read("blocker"), "a file where the export folder's parent should be");
}

// A folder that already has the page's name makes creating the file fail even for root. The loss
// must stay confined to that page: its neighbours, the index and the sitemap are still written.
TEST(FaultFilesTest, PagePathThatIsAFolderSkipsOnlyThatPage) {
  struct Case {
    const char* label;
    int articles;
    int64_t workers;
  };
  // A split size of 100 keeps 3 as well as 100 articles in a single site, so both cases expect the
  // same summary, "1 page and 0 other files failed in 1 site", with one worker and with two.
  for (const Case& c : {Case{"sequential", 3, 1}, Case{"parallel", 100, 2}}) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 100, .workers = c.workers, .mappings = 1};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, c.articles);
    fs::create_directories(project.path("export/site-1/article-2.html"));

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, fault::incomplete(1, 0, 1));
    const std::string page = project.path("export/site-1/article-2.html").string();
    int warnings = 0;
    // Goes through the whole output instead of using linesBetween, so no other warning may appear
    // anywhere: each one found must match the blocked page, and the count must end at 1.
    for (const std::string& line : fault::lines(result.out)) {
      if (!line.starts_with("Warning: ")) continue;
      ++warnings;
      fault::expectWarning(line, {"Warning: could not create file " + page + ": ", "directory"});
    }
    EXPECT_EQ(warnings, 1) << result.out;
    EXPECT_TRUE(result.out.ends_with(fault::completedLine(1) + fault::closing(c.articles)));
    // The obstacle must survive; a run that removed the folder to make room for its page would
    // fail here.
    EXPECT_TRUE(fs::is_directory(page));
    for (int id = 1; id <= c.articles; ++id) {
      if (id == 2) continue;
      EXPECT_EQ(project.read("export/site-1/article-" + std::to_string(id) + ".html"),
                fault::pageOf(id))
          << id;
    }
    // The page rendered, so its address is listed although its file is missing.
    EXPECT_NE(project.read("export/site-1/sitemap.xml").find("/bucket-1/article-2.html"),
              std::string::npos);
    // The index is built from the articles and not from the files on disk, so it lists article-2
    // too.
    EXPECT_TRUE(project.read("export/site-1/index.html").starts_with("article-1 article-2 "));
  }
}

// Here opening succeeds and only writing fails, so the expected text is "could not write file"
// instead of "could not create file". One page and two other files are counted; robots.txt is not
// linked to the device and is written normally.
TEST(FaultFilesTest, WriteFailureAfterCreateIsReportedNotPassedOffAsWritten) {
  // Pages, index.html and sitemap.xml that are links to /dev/full open
  // fine and then fail with "no space left" on the first write.
  struct Case {
    const char* label;
    int articles;
    int64_t workers;
  };
  for (const Case& c : {Case{"sequential", 3, 1}, Case{"parallel", 100, 2}}) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.splitSize = 100, .workers = c.workers, .mappings = 1};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, c.articles);
    // The links can only be placed in a folder that exists, so the site folder is made before the
    // program runs, and the program has to accept finding it there.
    fs::create_directories(project.path("export/site-1"));
    for (const char* name : {"article-2.html", "index.html", "sitemap.xml"}) {
      fs::create_symlink("/dev/full", project.path(std::string("export/site-1/") + name));
    }

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, fault::incomplete(1, 2, 1));
    // Counts warnings by file name instead of comparing a list, so their order does not matter.
    // The final map comparison requires exactly one for each of the three names, while `known`
    // rejects a warning about anything else.
    std::map<std::string, int> warned;
    for (const std::string& line : fault::lines(result.out)) {
      if (!line.starts_with("Warning: ")) continue;
      bool known = false;
      for (const char* name : {"article-2.html", "index.html", "sitemap.xml"}) {
        const std::string path = project.path(std::string("export/site-1/") + name).string();
        if (line.starts_with("Warning: could not write file " + path + ": ")) {
          fault::expectWarning(
              line, {"Warning: could not write file " + path + ": ", "No space left on device"});
          ++warned[name];
          known = true;
        }
      }
      EXPECT_TRUE(known) << line;
    }
    EXPECT_EQ(warned, (std::map<std::string, int>{
                          {"article-2.html", 1}, {"index.html", 1}, {"sitemap.xml", 1}}))
        << result.out;
    EXPECT_TRUE(result.out.ends_with(fault::completedLine(1) + fault::closing(c.articles)));
    // The page after the failing one must be complete, in the sequential and in the parallel case.
    EXPECT_EQ(project.read("export/site-1/article-3.html"), fault::pageOf(3));
  }
}

// Four articles at a split size of 2 give site-1 articles 1 and 2, and site-2 articles 3 and 4. A
// clean first run fills both sites; the second run can write only to site-2. Its summary counts 2
// pages and 3 other files (robots.txt, sitemap, index) in 1 site.
TEST(FaultFilesTest, ReadOnlySiteFolderKeepsItsFilesAndTheNextSiteIsWritten) {
  Project project;
  Layout layout{.splitSize = 2, .mappings = 2};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 4);
  auto first = fault::run(project);
  ASSERT_EQ(first.status, 0) << first.err;
  // The snapshot is taken before the permissions change and is what the second run is measured
  // against. The check below makes sure that it holds real pages, so that the later comparison is
  // not one of empty maps.
  const auto before = filesIn(project.path("export/site-1"));
  ASSERT_EQ(before.at("article-1.html"), fault::pageOf(1));

  // site-1 becomes read-only; site-2 stays writable for anyone. The second
  // run renders different pages, so a page it touched would show it.
  fs::permissions(project.root(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  // The files need this as well as the folder: overwriting an existing file depends on the file's
  // own write bit, not on that of the folder.
  for (const auto& entry : fs::directory_iterator(project.path("export/site-1"))) {
    fs::permissions(entry.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // Without write permission on the folder, entries can be neither created, removed nor renamed.
  // The execute bits stay, so that files inside can still be reached and read.
  fs::permissions(project.path("export/site-1"),
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The second run may have user and group 65534, which own nothing here, so it needs the
  // permissions given to others to rewrite site-2.
  fs::permissions(project.path("export/site-2"), fs::perms::all);
  for (const auto& entry : fs::directory_iterator(project.path("export/site-2"))) {
    fs::permissions(entry.path(), fs::perms::all);
  }
  project.write("templates/article.gohtml", "<p>again {{.Title}}</p>");

  // The user changes only when the test runs as root. Otherwise the program keeps the test's user,
  // whom the missing owner write bits stop just as well.
  auto second = fault::run(project, {.unprivileged = true});
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.err, fault::incomplete(2, 3, 1));
  const std::string site = project.path("export/site-1").string();
  const std::vector<Warning> expected = {
      {"Warning: could not create file " + site + "/robots.txt: ", "Permission denied"},
      {"Warning: could not create sitemap: ", "Permission denied"},
      {"Warning: could not create file " + site + "/article-1.html: ", "Permission denied"},
      {"Warning: could not create file " + site + "/article-2.html: ", "Permission denied"},
      {"Warning: could not create file " + site + "/index.html: ", "Permission denied"},
  };
  // The tail covers all of site-2's lines, so the match also proves that site-2 printed no
  // warning. Site-1's folder exists already, which is why no warning about the export path is
  // expected this time.
  std::vector<std::string> warnings =
      fault::linesBetween(second.out, fault::runHeader(layout) + fault::siteLine(1, 2),
                          fault::completedLine(1) + fault::siteLine(2, 2) +
                              fault::completedLine(2) + fault::closing(4));
  ASSERT_EQ(warnings.size(), expected.size()) << second.out;
  for (size_t i = 0; i < expected.size(); ++i) fault::expectWarning(warnings[i], expected[i]);

  EXPECT_EQ(filesIn(project.path("export/site-1")), before);
  // Article 3 is the first page of site-2, and the new wording shows that the second run replaced
  // the page left by the first.
  EXPECT_EQ(project.read("export/site-2/article-3.html"), "<p>again Title 3</p>");
}

// One unreadable template makes the whole load fail, after which neither the pages nor the index
// can be rendered. The load warning itself is not counted: the summary has 2 pages and 1 other
// file, the index.
TEST(FaultFilesTest, UnreadableTemplateFileLeavesTheSiteWithoutPages) {
  struct Case {
    const char* label;
    // Does the damage. It has to run after fault::prepare, which writes the template that two of
    // the cases remove.
    std::function<void(const Project&)> spoil;
  };
  // In the last case article.gohtml stays intact and only an additional template is broken, yet
  // the outcome must be the same as in the other two.
  const std::vector<Case> cases = {
      {"a folder named like the template",
       [](const Project& p) {
         fs::remove(p.path("templates/article.gohtml"));
         fs::create_directories(p.path("templates/article.gohtml"));
       }},
      {"a link that points at itself",
       [](const Project& p) {
         fs::remove(p.path("templates/article.gohtml"));
         // A relative link target is resolved from the folder that holds the link, so this link
         // leads back to itself. The file has to be removed first, because a link cannot be
         // created under a name in use.
         fs::create_symlink("article.gohtml", p.path("templates/article.gohtml"));
       }},
      {"a link to nothing",
       [](const Project& p) { fs::create_symlink("gone", p.path("templates/extra.gohtml")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    Layout layout{.mappings = 1};
    fault::prepare(project, layout);
    project.addArticles("a.db", 1, 2);
    c.spoil(project);

    auto result = fault::run(project);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, fault::incomplete(2, 1, 1));
    std::vector<std::string> warnings =
        fault::linesBetween(result.out, fault::runHeader(layout) + fault::siteLine(1, 2),
                            fault::completedLine(1) + fault::closing(2));
    // One warning for the load, two for the pages and one for the index; the lines below index the
    // list, so a wrong count must stop the test.
    ASSERT_EQ(warnings.size(), 4u) << result.out;
    EXPECT_TRUE(
        warnings[0].starts_with("Warning: template engine error: error parsing templates: "))
        << warnings[0];
    EXPECT_NE(warnings[0].find(project.path("templates").string()), std::string::npos)
        << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with(
        "Warning: error rendering article-1: error rendering template article.gohtml: "))
        << warnings[1];
    EXPECT_TRUE(warnings[2].starts_with(
        "Warning: error rendering article-2: error rendering template article.gohtml: "))
        << warnings[2];
    EXPECT_TRUE(warnings[3].starts_with("Warning: error rendering index: ")) << warnings[3];

    EXPECT_FALSE(project.exists("export/site-1/article-1.html"));
    EXPECT_FALSE(project.exists("export/site-1/index.html"));
    // The sitemap is still written, but without an entry. An address is listed once its page has
    // rendered, which happened to neither page here, unlike the page that rendered but could not
    // be stored in the folder test above.
    EXPECT_EQ(project.read("export/site-1/sitemap.xml"), kSitemapHead + "</urlset>");
    EXPECT_TRUE(project.exists("export/site-1/robots.txt"));
  }
}

// Unlike a broken template, an unreadable inject file counts as absent: status 0, no warning,
// nothing on standard error.
TEST(FaultFilesTest, UnreadableInjectFilesAreLeftOutSilently) {
  Project project;
  Layout layout{.mappings = 1};
  fault::prepare(project, layout);
  project.addArticles("a.db", 1, 2);
  // This also creates the inject folder, which fault::prepare does not, so it has to come before
  // the links are placed in it.
  fs::create_directories(project.path("inject/footer.php"));
  fs::create_symlink("adsinarticle.php", project.path("inject/adsinarticle.php"));
  fs::create_directories(project.path("inject/ars.js"));
  fs::create_symlink("head1.js", project.path("inject/head1.js"));
  // A readable file among the broken ones shows that they do not keep the others from being
  // copied.
  project.write("inject/head2.js", "console.log(2);");

  auto result = fault::run(project);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Equality with the full text of a clean run leaves no room for a warning anywhere.
  EXPECT_EQ(result.out, fault::runHeader(layout) + fault::siteLine(1, 2) + fault::completedLine(1) +
                            fault::closing(2));
  // The page template ends with the footer snippet, so a page equal to pageOf(1) shows that the
  // snippet came out empty.
  EXPECT_EQ(project.read("export/site-1/article-1.html"), fault::pageOf(1));
  EXPECT_FALSE(project.exists("export/site-1/ars.js"));
  EXPECT_FALSE(project.exists("export/site-1/head1.js"));
  EXPECT_EQ(project.read("export/site-1/head2.js"), "console.log(2);");
}

}  // namespace
