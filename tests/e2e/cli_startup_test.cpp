// Start-up as an operator meets it: which config.json is found, how a broken
// one is reported, the template catalogue and the direct-mode summary.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/cli_expect.h"
#include "support/project.h"

namespace {

using testing_support::Project;
using testing_support::runProgram;
using testing_support::TempDir;
using testing_support::writeFile;

// The path in this message is that of CREATE.csv beside the config.json in use, so checking it
// also proves which folder was taken as the project root.
std::string missingCsv(const std::filesystem::path& root) {
  return "Error reading CREATE.csv: cannot open " +
         testing_support::printedPath(root, "CREATE.csv") + ": No such file or directory";
}

// Three config files compete, each with its own split size, so the summary tells which one was
// read. The folder above the program's beats the working folder (111 over 222), and the program's
// own folder beats both (333).
TEST(CliStartupTest, ConfigNextToTheProgramWinsOverTheWorkingFolder) {
  TempDir dir;
  const auto project = dir.path() / "project";
  std::filesystem::create_directories(project / "bin");
  const std::string program =
      (project / "bin" / (std::string("snipsite") + testing_support::kProgramSuffix)).string();
  // The lookup starts from where the executable lies, so the test needs a copy inside its own
  // folder tree; the built binary's location could not be arranged this way.
  std::filesystem::copy_file(SNIPSITE_BINARY, program);
  // The copy has to be executable by its owner to be launched.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  writeFile(project / "config.json", R"({"split_size": 111})");
  writeFile(dir.path() / "elsewhere/config.json", R"({"split_size": 222})");

  auto result = runProgram(program, {}, dir.path() / "elsewhere");
  EXPECT_EQ(result.out, cli_expect::summary(111, "", 1));
  cli_expect::fatalLine(result.err, missingCsv(project));

  // The config above bin stays in place, so this run shows precedence between the two folders and
  // not a mere fallback.
  writeFile(project / "bin/config.json", R"({"split_size": 333})");
  result = runProgram(program, {}, dir.path() / "elsewhere");
  EXPECT_EQ(result.out, cli_expect::summary(333, "", 1));
  cli_expect::fatalLine(result.err, missingCsv(project / "bin"));
}

// SNIPSITE_BINARY is started where it was built. Because a config near the program wins, this test
// holds only while there is no config.json in that folder or the one above it.
TEST(CliStartupTest, WorkingFolderOrItsParentHoldsTheConfig) {
  Project project;
  project.writeConfig(R"({"split_size": 42})");
  std::filesystem::create_directories(project.path("sub"));
  auto result = runProgram(SNIPSITE_BINARY, {}, project.path("sub"));
  EXPECT_EQ(result.out, cli_expect::summary(42, "", 1));
  cli_expect::fatalLine(result.err, missingCsv(project.root()));

  // Both the working folder and its parent now have a config, and the nearer one must win: 43, not
  // 42.
  project.write("sub/config.json", R"({"split_size": 43})");
  result = runProgram(SNIPSITE_BINARY, {}, project.path("sub"));
  EXPECT_EQ(result.out, cli_expect::summary(43, "", 1));
  cli_expect::fatalLine(result.err, missingCsv(project.path("sub")));
}

// Listing templates needs a config too, so even this flag ends in the fatal line. The working
// folder is two levels deep so that its parent, which is searched as well, is an empty folder of
// this test. The error names the path in the working folder.
TEST(CliStartupTest, NoConfigAnywhereIsFatal) {
  TempDir dir;
  const auto working = dir.path() / "a/b";
  std::filesystem::create_directories(working);
  auto result = runProgram(SNIPSITE_BINARY, {"-list-templates"}, working);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  cli_expect::fatalLine(result.err, "Error reading config.json at " +
                                        testing_support::printedPath(working, "config.json") +
                                        ": No such file or directory");
}

TEST(CliStartupTest, MalformedConfigIsFatalBeforeAnyOutput) {
  // A number written with a fraction is refused even when its value is whole, as 5000.0 is. In "{}
  // {}" the first document takes offsets 0 and 1 and the space offset 2, so the fault is at 3.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"split_size": 5000.0})", "split_size: expected an integer, found the number 5000.0"},
      {R"({"split_size": "5000"})", "split_size: expected an integer, found a string"},
      {"\xEF\xBB\xBF{}", "unexpected byte-order mark at the start of the document"},
      {"{} {}",
       "invalid JSON at offset 3: The document root must not be followed by other values."},
  };
  for (const auto& [json, fault] : cases) {
    SCOPED_TRACE(json);
    Project project;
    project.writeConfig(json);
    // The first element spells out its type because a list made only of braces gives the loop no
    // element type to deduce.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-list-templates"}, {"-interactive"}}) {
      // The newlines would answer prompts in interactive mode; the empty output below shows that
      // the run ends before it prints one.
      auto result = project.run(args, "\n\n\n\n");
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      cli_expect::fatalLine(result.err, "Error parsing config.json: " + fault);
    }
  }
}

// The catalogue is sorted by name and numbered from 1, without extensions: b.gohtml is written
// first yet listed second. The names index and layout, the upper-case extension and the text file
// are left out.
TEST(CliStartupTest, ListTemplatesPrintsTheCatalogueAndOutranksInteractive) {
  Project project;
  for (const char* name :
       {"b.gohtml", "a.gohtml", "index.gohtml", "layout.gohtml", "c.GOHTML", "notes.txt"}) {
    project.write(std::string("templates/") + name, "x");
  }
  // A folder with a matching name must not be listed as a template.
  std::filesystem::create_directories(project.path("templates/x.gohtml"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-list-templates"}, {"-interactive", "--list-templates"}}) {
    auto result = project.run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1|a\n2|b\n");
    EXPECT_EQ(result.err, "");
  }

  // With no templates written, the listing is empty and still a success.
  Project empty;
  auto result = empty.run({"-list-templates"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

// Each case runs without a CREATE.csv, so the program prints its settings and then stops with
// status 1 before it can export anything.
TEST(CliStartupTest, DirectModeOverridesAndSummary) {
  struct Case {
    const char* label;
    std::string config;
    std::vector<std::string> args;
    std::string out;
  };
  // The catalogue here holds only a and b, so 3 is one past its end; the index file does not
  // count.
  const std::string warning3 = "Warning: Template '3' not found, using config default.\n";
  // Zero, negative and empty flag values count as not given. The file's own values are treated
  // unequally: a split size of -7 is shown as it is, while a worker count of -2 becomes 1. A
  // template is chosen by number, where +1 means 1, or by name without extension. After a name or
  // number that is not found, the configured template stays, or none if there is none.
  const std::vector<Case> cases = {
      {"nothing configured", "{}", {}, cli_expect::summary(0, "", 1)},
      {"flags of zero keep the file's values",
       R"({"split_size": 100, "worker_count": 3, "template": "a"})",
       {"-split-size", "0", "-workers", "0", "-template", ""},
       cli_expect::summary(100, "a", 3)},
      {"negative values shown as configured",
       R"({"split_size": -7, "worker_count": -2})",
       {"-split-size", "-1", "-workers", "-1"},
       cli_expect::summary(-7, "", 1)},
      {"flags override",
       R"({"split_size": 100, "worker_count": 3})",
       {"-split-size", "250", "-workers", "8"},
       cli_expect::summary(250, "", 8)},
      {"template by number",
       R"({"template": "a"})",
       {"-template", "2"},
       cli_expect::summary(0, "b", 1)},
      {"template number with sign", "{}", {"-template", "+1"}, cli_expect::summary(0, "a", 1)},
      {"template number beyond the catalogue",
       R"({"template": "a"})",
       {"-template", "3"},
       warning3 + cli_expect::summary(0, "a", 1)},
      {"template by name", "{}", {"-template=b"}, cli_expect::summary(0, "b", 1)},
      {"template name with its extension",
       "{}",
       {"-template", "b.gohtml"},
       "Warning: Template 'b.gohtml' not found, using config default.\n" +
           cli_expect::summary(0, "", 1)},
      {"template left out of the catalogue but present",
       "{}",
       {"-template", "index"},
       cli_expect::summary(0, "index", 1)},
      {"other CSV shown as typed",
       "{}",
       {"-create-csv", "lists/../lists/sites.csv"},
       cli_expect::summary(0, "", 1, "lists/../lists/sites.csv")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    project.writeConfig(c.config);
    project.write("templates/a.gohtml", "x");
    project.write("templates/b.gohtml", "x");
    project.write("templates/index.gohtml", "x");
    auto result = project.run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    // In the case that names another CSV, the summary keeps the path as typed, but the error shows
    // it normalised: lists/../lists/sites.csv becomes lists/sites.csv under the project root.
    const bool otherCsv = c.args.size() == 2 && c.args[0] == "-create-csv";
    cli_expect::fatalLine(result.err, otherCsv ? "Error reading CREATE.csv: cannot open " +
                                                     project.printed("lists/sites.csv") +
                                                     ": No such file or directory"
                                               : missingCsv(project.root()));
  }
}

}  // namespace
