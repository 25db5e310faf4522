// The interactive mode driven through standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_expect.h"
#include "support/project.h"

namespace {

using testing_support::Project;

// Starts the program with -interactive, feeds it answers through standard input and compares
// everything it prints. The questions come in a fixed order: split size, template, workers,
// confirmation. Most tests leave out CREATE.csv on purpose, so the program stops with status 1
// right after announcing the export, and the expected output is just transcript() plus kStarting.
// Two tests supply the file and let the export run to its end.
const std::string kStarting = "\nStarting export...\n\n";
const std::string kCancelled = "Export cancelled.\n";

// Holds both what the prompts offer and what the answers settle. The fields ending in Default, and
// defaultTemplate, appear in the prompts; split, templateName and workers appear in the summary
// that follows.
struct Settings {
  int64_t splitDefault;
  std::vector<std::string> catalogue;
  std::string defaultTemplate;
  int64_t workersDefault;
  int64_t split;
  std::string templateName;
  int64_t workers;
};

// Everything printed up to the confirmation prompt.
std::string transcript(const Settings& s) {
  // The answers do not appear in the expected text. It ends directly after the last prompt,
  // without a line feed, so what follows must bring its own: kStarting begins with one, while
  // kCancelled continues on the prompt's line.
  const std::string rule(40, '=');
  std::string text = rule + "\n   snipsite - static site exporter for snippet articles\n" + rule +
                     "\n\nSplit size [" + std::to_string(s.splitDefault) +
                     "]: \nAvailable templates:\n";
  for (size_t i = 0; i < s.catalogue.size(); ++i) {
    // Keeps the numbers right-aligned: indexes 0 to 8 get three spaces, and index 9, printed as
    // 10, gets two. A default that is not in the catalogue leaves every entry without "(current)".
    text += (i < 9 ? "   " : "  ") + std::to_string(i + 1) + ". " + s.catalogue[i] +
            (s.catalogue[i] == s.defaultTemplate ? " (current)" : "") + "\n";
  }
  // An empty catalogue gives the range "[1-0]"; the prompt is printed all the same.
  text += "\nTemplate number [1-" + std::to_string(s.catalogue.size()) +
          "] (default: " + s.defaultTemplate + "): \nWorkers [" + std::to_string(s.workersDefault) +
          "]: \nSplit size : " + std::to_string(s.split) + "\nTemplate   : " + s.templateName +
          "\nWorkers    : " + std::to_string(s.workers) + "\n\nProceed with export? [Y/n]: ";
  return text;
}

Project& withTemplates(Project& project, const std::vector<std::string>& names) {
  for (const std::string& name : names) project.write("templates/" + name + ".gohtml", "x");
  return project;
}

// The message begins with "CREATE.csv" even when another file was asked for; only the path after
// "cannot open" changes.
std::string missingCsv(const Project& project, const std::string& file = "CREATE.csv") {
  return "Error reading CREATE.csv: cannot open " + project.printed(file) +
         ": No such file or directory";
}

// With no input at all, each prompt takes its default, and the confirmation counts as yes. The
// templates article and index exist but are not offered. A split size of 5000 gives both articles
// to f1, so f2 is skipped, which is not a failure: the status stays 0.
TEST(InteractiveTest, ClosedInputExportsWithTheDefaults) {
  Project project;
  project.writeConfig(
      R"({"data_folder": "data", "export_folder": "export", "memory": {"batch_size": 10}})");
  withTemplates(project, {"classic", "modern", "article", "index"});
  project.write("CREATE.csv", "bucket,foldering,name\nb1,f1,Ann\nb2,f2,Bob\n");
  project.addArticles("a.db", 1, 2);

  auto result = project.run({"-interactive"}, "");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Spelled out in full instead of calling transcript(), so that a mistake in that helper cannot
  // hide the same mistake in the program.
  EXPECT_EQ(result.out,
            "========================================\n"
            "   snipsite - static site exporter for snippet articles\n"
            "========================================\n"
            "\n"
            "Split size [5000]: \n"
            "Available templates:\n"
            "   1. classic\n"
            "   2. modern (current)\n"
            "\n"
            "Template number [1-2] (default: modern): \n"
            "Workers [1]: \n"
            "Split size : 5000\n"
            "Template   : modern\n"
            "Workers    : 1\n"
            "\n"
            "Proceed with export? [Y/n]: \n"
            "Starting export...\n"
            "\n"
            "Found 2 bucket mappings in CREATE.csv\n"
            "Streaming snippet articles from database...\n"
            "\n"
            "[f1] Bucket: b1 | Name: Ann | Articles: 2\n"
            "Export completed for bucket: b1 (f1)\n"
            "\n"
            "[f2] SKIPPED - no articles left\n"
            "\n"
            "Total articles streamed: 2\n"
            "========================================\n"
            "All exports completed!\n");
}

struct AnswerCase {
  const char* label;
  std::string config;
  std::vector<std::string> catalogue;
  // Usually holds three answers; the confirmation then meets the end of the input and counts as
  // yes.
  std::string input;
  Settings expected;
};

TEST(InteractiveTest, AnswersSettleEachSetting) {
  const std::vector<std::string> two = {"classic", "modern"};
  // An answer that cannot be used falls back to the configured value without a second question.
  // With two templates, "3" is out of range and keeps modern, and "Classic" differs in case and
  // does too. Of "0x10", "+1" and "1_0" only "+1" is a number, so the template becomes the first
  // one, classic, while split size and workers keep 5000 and 1. A final "250" without a line feed
  // still counts.
  const std::vector<AnswerCase> cases = {
      {"explicit answers",
       "{}",
       two,
       "250\n1\n4\ny\n",
       {5000, two, "modern", 1, 250, "classic", 4}},
      {"white space around answers",
       "{}",
       two,
       "  250  \r\n 2 \n\t3\t\n",
       {5000, two, "modern", 1, 250, "modern", 3}},
      {"zeros fall back to the configured values",
       R"({"split_size": 300, "worker_count": 2, "template": "classic"})",
       two,
       "0\n0\n0\n",
       {300, two, "classic", 2, 300, "classic", 2}},
      {"negative numbers and a number beyond the catalogue",
       R"({"split_size": 300, "worker_count": 2})",
       two,
       "-5\n3\n-1\n",
       {300, two, "modern", 2, 300, "modern", 2}},
      {"fractions, words and a name in the wrong case",
       "{}",
       two,
       "2.5\nClassic\nmany\n",
       {5000, two, "modern", 1, 5000, "modern", 1}},
      {"numbers outside 64 bits",
       "{}",
       two,
       "99999999999999999999\n99999999999999999999\n99999999999999999999\n",
       {5000, two, "modern", 1, 5000, "modern", 1}},
      {"other number spellings",
       "{}",
       two,
       "0x10\n+1\n1_0\n",
       {5000, two, "modern", 1, 5000, "classic", 1}},
      {"template by exact name",
       "{}",
       two,
       "\nclassic\n\n",
       {5000, two, "modern", 1, 5000, "classic", 1}},
      {"configured template outside the catalogue",
       R"({"template": "custom"})",
       two,
       "\n\n\n",
       {5000, two, "custom", 1, 5000, "custom", 1}},
      {"empty catalogue", "{}", {}, "7\n1\n2\n", {5000, {}, "modern", 1, 7, "modern", 2}},
      {"input ends after the first answer",
       "{}",
       two,
       "250\n",
       {5000, two, "modern", 1, 250, "modern", 1}},
      {"input ends inside the first answer",
       "{}",
       two,
       "250",
       {5000, two, "modern", 1, 250, "modern", 1}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.label);
    Project project;
    project.writeConfig(c.config);
    withTemplates(project, c.catalogue);
    auto result = project.run({"-interactive"}, c.input);
    // Status 1 comes from the missing CREATE.csv, not from the answers. It is read only after the
    // summary, so the settled values have been printed by then.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, transcript(c.expected) + kStarting);
    cli_expect::fatalLine(result.err, missingCsv(project));
  }
}

// The flags ask for 10, classic and 8, yet prompts and summary show the configured 300 and 2 and
// the default modern. Only -create-csv takes effect, as the path in the error shows.
TEST(InteractiveTest, DirectModeFlagsHaveNoEffectButTheCsvFlagDoes) {
  Project project;
  project.writeConfig(R"({"split_size": 300, "worker_count": 2})");
  withTemplates(project, {"classic", "modern"});
  auto result = project.run({"-interactive", "-split-size", "10", "-template", "classic",
                             "-workers", "8", "-create-csv", "lists/sites.csv"},
                            "\n\n\n\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            transcript({300, {"classic", "modern"}, "modern", 2, 300, "modern", 2}) + kStarting);
  cli_expect::fatalLine(result.err, missingCsv(project, "lists/sites.csv"));
}

// A split size of 1 leaves article 2 for the second site, so that it is not merely skipped for
// lack of articles. The first site loses its only page, and the second is refused because its
// folder name starts with "../". The refused site adds to the 2 sites but not to the page count.
TEST(InteractiveTest, ARunThatFailsToProduceSomethingExitsThree) {
  Project project;
  project.writeConfig(
      R"({"data_folder": "data", "export_folder": "export", "memory": {"batch_size": 10}})");
  withTemplates(project, {"index"});
  project.write("templates/modern.gohtml", "{{.NoSuchField}}");  // every page fails
  project.write("CREATE.csv", "bucket,foldering,name\nb1,f1,Ann\nb2,../f2,Bob\n");
  project.addArticles("a.db", 1, 2);

  auto result = project.run({"-interactive"}, "1\n\n\n\n");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "Export incomplete: 1 page and 0 other files failed in 2 sites (1 site was "
            "refused); the warnings above say which.\n");
  EXPECT_TRUE(result.out.ends_with("All exports completed!\n")) << result.out;
}

// Upper or lower case and surrounding white space do not matter, but the answer must be the single
// letter: "no" and "nn" go on with the export, as an empty line does. Cancelling is a normal end
// with status 0.
TEST(InteractiveTest, OnlyALoneNCancels) {
  const Settings defaults{5000, {"modern"}, "modern", 1, 5000, "modern", 1};
  for (const char* answer : {"n", "N", " n ", "\tN\r"}) {
    SCOPED_TRACE(answer);
    Project project;
    withTemplates(project, {"modern"});
    // Three empty lines accept the defaults of the first three prompts, so that the answer under
    // test reaches the confirmation.
    auto result = project.run({"-interactive"}, std::string("\n\n\n") + answer + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, transcript(defaults) + kCancelled);
    EXPECT_EQ(result.err, "");
  }
  for (const char* answer : {"no", "y", "yes", "", "nn"}) {
    SCOPED_TRACE(answer);
    Project project;
    withTemplates(project, {"modern"});
    auto result = project.run({"-interactive"}, std::string("\n\n\n") + answer + "\n");
    // Going on shows itself by the attempt to open the missing CREATE.csv, which ends these runs
    // with status 1.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, transcript(defaults) + kStarting);
    cli_expect::fatalLine(result.err, missingCsv(project));
  }
}

}  // namespace
