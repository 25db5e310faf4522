// Loading a folder of templates into an engine: which files, in which
// order, and how loading fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/project.h"
#include "template/engine.h"
#include "template/render_room.h"
#include "template/template_set.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Gives the assertions one text to search or print for either outcome. A loaded engine has no
// error to read, so it yields a fixed word instead.
std::string errorOf(const Result<std::unique_ptr<TemplateEngine>>& r) {
  return r ? std::string("loaded") : r.error().message;
}

// The file names end up in the set next to the names the files define: head comes from a define
// and list from a block.
TEST(TemplateLoading, LoadsEveryGohtmlFileUnderItsBaseNameAndWhatItDefines) {
  TempDir dir;
  writeFile(dir.path() / "article.gohtml", "{{define \"head\"}}<h>{{end}}A");
  writeFile(dir.path() / "index.gohtml", "I{{block \"list\" .}}L{{end}}");
  writeFile(dir.path() / "modern.gohtml", "M");
  writeFile(dir.path() / "upper.GOHTML", "{{nosuch}}");  // not loaded, or the load would fail
  writeFile(dir.path() / "notes.txt", "x");
  auto engine = NewTemplateEngine(dir.path().string());
  ASSERT_TRUE(engine) << errorOf(engine);
  // Vectors compare position by position, so the order counts as well. The names are in
  // alphabetical order, which here is also the order of the files with each one's own definitions
  // after it.
  std::vector<std::string> want = {"article.gohtml", "head", "index.gohtml", "list",
                                   "modern.gohtml"};
  EXPECT_EQ((*engine)->templates().names(), want);
}

// Each row is a folder that must not load. Some rows check the prefix that loading puts before the
// cause, others only the cause. A folder without a single template file counts as a failure too.
TEST(TemplateLoading, FailsWithWrappedError) {
  struct Case {
    const char* name;
    // Pairs of file name and text. A name may contain a slash: "a.gohtml/inner" makes a.gohtml a
    // folder.
    std::vector<std::pair<std::string, std::string>> files;
    const char* errorPart;
  };
  const Case cases[] = {
      {"no template files", {{"readme.txt", "x"}}, "error parsing templates: "},
      {"unknown function",
       {{"a.gohtml", "ok"}, {"b.gohtml", "\n{{frobnicate .Title}}"}},
       "error parsing templates: b.gohtml:2: function \"frobnicate\" not defined"},
      {"syntax error", {{"a.gohtml", "{{if .X}}"}}, "error parsing templates: a.gohtml:1: "},
      {"two non-empty definitions in one file",
       {{"a.gohtml", "{{define \"x\"}}1{{end}}{{define \"x\"}}2{{end}}"}},
       "multiple definition of template \"x\""},
      {"a folder named like a template",
       {{"b.gohtml", "ok"}, {"a.gohtml/inner", "x"}},
       "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so files of an earlier row cannot take part in a later load.
    TempDir dir;
    for (const auto& [name, text] : c.files) writeFile(dir.path() / name, text);
    auto engine = NewTemplateEngine(dir.path().string());
    // Ends the test at the first folder that does load, because there is then no error to search.
    ASSERT_FALSE(engine);
    EXPECT_NE(errorOf(engine).find(c.errorPart), std::string::npos) << errorOf(engine);
  }
}

// The path lies inside a new temporary folder where nothing was written, so it cannot exist by
// chance.
TEST(TemplateLoading, MissingFolderFails) {
  TempDir dir;
  auto engine = NewTemplateEngine((dir.path() / "absent").string());
  ASSERT_FALSE(engine);
  // Searching backwards from position 0 can match only at the start, so the result is 0 just when
  // the message begins with the prefix.
  EXPECT_EQ(errorOf(engine).rfind("error parsing templates: ", 0), 0u);
}

TEST(TemplateLoading, UnreadableFileFails) {
#ifdef _WIN32
  SKIP_UNLESS_LINUX("a file its owner cannot read");
#else
  // Permission bits do not keep root from reading, so the load would succeed and the test would
  // fail for no fault of the loader.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  // The text is a valid template, which leaves the permissions taken away below as the cause of
  // the failure.
  writeFile(dir.path() / "a.gohtml", "x");
  ::chmod((dir.path() / "a.gohtml").c_str(), 0);
  EXPECT_FALSE(NewTemplateEngine(dir.path().string()));
#endif
}

// Traces x through the files: B defines it, a replaces it, and the body in b counts as empty and
// changes nothing, so "from a" remains. y is defined only in B and stays. Unlike two definitions
// within one file, a second non-empty one in a later file is no error.
TEST(TemplateLoading, LaterDefinitionsReplaceEarlierOnesUnlessEmpty) {
  TempDir dir;
  // Files load in byte order: B before a before b before c.
  writeFile(dir.path() / "B.gohtml",
            "{{define \"x\"}}from B{{end}}{{define \"y\"}}y from B{{end}}");
  // Upper-case letters come before lower-case ones in byte order, B being 66 and a 97. An order
  // that ignored case would load a first, and x would then come out as "from B".
  writeFile(dir.path() / "a.gohtml", "{{define \"x\"}}from a{{end}}");
  writeFile(dir.path() / "b.gohtml", "{{define \"x\"}} {{/* only a comment */}} {{end}}");
  writeFile(dir.path() / "c.gohtml", "{{template \"x\"}}|{{template \"y\"}}");
  auto engine = NewTemplateEngine(dir.path().string());
  ASSERT_TRUE(engine) << errorOf(engine);
  TemplateRoom room;
  // None of the texts read the dot, so a missing value is enough.
  auto page = (*engine)->Render("c.gohtml", tmpl::Value::missing(), room);
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(*page, "from a|y from B");
}

}  // namespace
