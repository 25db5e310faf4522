// snipsite-batch: a plan of the project, then its rows exported as the
// tasks of a job. Every task count gives the files and the site lines of
// one snipsite run under the same random_seed; a plan that no longer
// describes the project, or one edited by hand, is never followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/project.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Post;
using testing_support::Project;
using testing_support::RunResult;

using Files = std::map<std::string, std::string>;

RunResult runBatch(const Project& project, const std::vector<std::string>& args) {
  return testing_support::runProgram(SNIPSITE_BATCH_BINARY, args, project.root(), "");
}

Post post(int64_t id, bool paragraphs = true) {
  const std::string n = std::to_string(id);
  return Post{id,
              "keyword " + n,
              "page-" + n,
              R"([{"image_url":"https://img.example/)" + n + R"(.jpg","title":"Image"}])",
              "Title " + n,
              paragraphs
                  ? R"({"related_kw":["k","h1","h2"],"description":["One )" + n + R"(.","Two."]})"
                  : R"({"related_kw":["k"],"description":[]})",
              "2024-03-05 14:07:09"};
}

// Twelve sites of 5 articles over three databases, and 3 articles past the
// last row. Rows without paragraphs lie at chunk edges and at the start of
// a database; a row the query passes over (no images) sits in a chunk; the
// fourth site begins in a.db and ends in b.db; rows 3 and 6 share a folder.
void prepare(const Project& project) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": 5,
      "random_seed": 42, "export": {"generate_sitemap": true}, "memory": {"batch_size": 3}})");
  project.write("templates/article.gohtml",
                "{{.Title}}|{{range .RelatedArticles}}{{.Slug}} {{end}}|"
                "{{range .AIBlocks}}{{.}}{{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  std::string csv = "bucket,foldering,name\n";
  for (int i = 0; i < 12; ++i) {
    const std::string folder = i == 6 ? "site-3" : "site-" + std::to_string(i);
    csv += "b" + std::to_string(i) + "," + folder + ",Author " + std::to_string(i) + "\n";
  }
  project.write("CREATE.csv", csv);
  // a.db: 17 articles; ids 6 and 11 (after the first and second chunk)
  // have no paragraphs, id 13 no images.
  std::vector<Post> a;
  for (int64_t id = 1; id <= 20; ++id) a.push_back(post(id, id != 6 && id != 11));
  a[12].images = "[]";
  project.addPosts("a.db", a);
  // b.db begins with a row without paragraphs; 30 articles.
  std::vector<Post> b{post(100, false)};
  for (int64_t id = 101; id <= 130; ++id) b.push_back(post(id));
  project.addPosts("b.db", b);
  // c.db: 16 articles, the last 3 past the last row.
  std::vector<Post> c;
  for (int64_t id = 7; id <= 22; ++id) c.push_back(post(id));
  project.addPosts("c.db", c);
}

Files exportedFiles(const Project& project) {
  Files files;
  if (!fs::exists(project.path("export"))) return files;
  for (const auto& entry : fs::recursive_directory_iterator(project.path("export"))) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), project.path("export")).generic_string()] =
        testing_support::readFile(entry.path());
  }
  return files;
}

// The lines from the first site's to the last one's: what a run prints
// about its sites, without the summary before them and the closing lines.
std::string siteLines(const std::string& out) {
  const size_t first = out.find("\n[");
  if (first == std::string::npos) return "";
  size_t end = out.size();
  for (const char* closing : {"] SKIPPED", "\nTotal articles streamed"}) {
    size_t at = out.find(closing, first);
    if (at == std::string::npos) continue;
    if (closing[0] == ']') at = out.rfind("\n[", at);
    end = std::min(end, at);
  }
  return out.substr(first, end - first);
}

struct OneRun {
  Files files;
  std::string sites;
  int status;
};

OneRun exportInOneProcess(const Project& project, const std::vector<std::string>& args = {}) {
  fs::remove_all(project.path("export"));
  const RunResult run = project.run(args);
  OneRun one{exportedFiles(project), siteLines(run.out), run.status};
  fs::remove_all(project.path("export"));
  return one;
}

TEST(BatchExport, EveryTaskCountGivesTheFilesAndSiteLinesOfOneRun) {
  Project project;
  prepare(project);
  const OneRun one = exportInOneProcess(project);
  // The shared folder makes the run incomplete.
  ASSERT_EQ(one.status, 3);
  ASSERT_NE(one.sites.find("[site-11] Bucket: b11 | Name: Author 11 | Articles: 5"),
            std::string::npos);

  const RunResult plan = runBatch(project, {"plan", "-o", "plan.json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("[site-3] Bucket: b3 | Name: Author 3 | Articles: 5 | From: a.db, id 19"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("\nTotal articles streamed: 63\n"), std::string::npos) << plan.out;
  EXPECT_EQ(plan.out.find("SKIPPED"), std::string::npos);

  for (int tasks = 1; tasks <= 13; ++tasks) {
    SCOPED_TRACE("tasks " + std::to_string(tasks));
    std::string sites;
    int worst = 0;
    for (int task = 0; task < tasks; ++task) {
      const RunResult run =
          runBatch(project, {"run", "-plan", "plan.json", "-task", std::to_string(task), "-tasks",
                             std::to_string(tasks)});
      ASSERT_TRUE(run.status == 0 || run.status == 3) << run.err;
      EXPECT_NE(run.out.find("Task " + std::to_string(task) + " of " + std::to_string(tasks)),
                std::string::npos);
      EXPECT_EQ(run.out.find("Total articles streamed"), std::string::npos);
      sites += siteLines(run.out);
      worst = std::max(worst, run.status);
    }
    EXPECT_EQ(sites, one.sites);
    EXPECT_EQ(worst, one.status);
    const Files files = exportedFiles(project);
    EXPECT_EQ(files.size(), one.files.size());
    EXPECT_TRUE(files == one.files);
    fs::remove_all(project.path("export"));
  }
}

TEST(BatchExport, RowsLeftWithoutArticlesAreSkippedByThePlanAndByNoTask) {
  Project project;
  prepare(project);
  std::string csv = project.read("CREATE.csv");
  for (int i = 12; i < 15; ++i)
    csv += "b" + std::to_string(i) + ",late-" + std::to_string(i) + ",L\n";
  project.write("more.csv", csv);
  // 63 articles make 13 sites, the last of 3; rows 13 and 14 are skipped.
  const OneRun one = exportInOneProcess(project, {"-create-csv", "more.csv"});
  const RunResult plan = runBatch(project, {"plan", "-create-csv", "more.csv", "-o", "p.json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("\n[late-13] SKIPPED - no articles left\n\n[late-14] SKIPPED"),
            std::string::npos)
      << plan.out;
  for (int tasks : {1, 4, 16}) {
    std::string sites;
    for (int task = 0; task < tasks; ++task) {
      const RunResult run =
          runBatch(project, {"run", "-plan", "p.json", "-task", std::to_string(task), "-tasks",
                             std::to_string(tasks)});
      EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos);
      sites += siteLines(run.out);
    }
    EXPECT_EQ(sites, one.sites) << "tasks " << tasks;
    EXPECT_TRUE(exportedFiles(project) == one.files) << "tasks " << tasks;
    fs::remove_all(project.path("export"));
  }
}

// Site files by path, and the manifests' folder apart with each file (a
// manifest or run.json) as it reads without its run's name and its files'
// modification times.
struct ManifestedExport {
  Files site;
  Files manifests;
  std::set<std::string> runs;  // the names the manifests and run.json carry
};

ManifestedExport manifestedExport(const Project& project) {
  static const std::regex run("\"run\": \"([0-9]*)\"");
  static const std::regex modified("\"modified_ns\": -?[0-9]+");
  ManifestedExport split;
  for (auto& [path, bytes] : exportedFiles(project)) {
    if (!path.starts_with(".snipsite/")) {
      split.site[path] = std::move(bytes);
      continue;
    }
    std::smatch match;
    if (std::regex_search(bytes, match, run)) split.runs.insert(match[1]);
    split.manifests[path] = std::regex_replace(std::regex_replace(bytes, run, "\"run\": \"\""),
                                               modified, "\"modified_ns\": 0");
  }
  return split;
}

std::map<std::string, fs::file_time_type> modificationTimes(const Project& project) {
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::recursive_directory_iterator(project.path("export"))) {
    if (entry.is_regular_file()) {
      times[fs::relative(entry.path(), project.path("export")).generic_string()] =
          entry.last_write_time();
    }
  }
  return times;
}

TEST(BatchExport, TasksKeepTheManifestsOfOneRunUnderThePlansNameAndLeaveUnchangedFilesAlone) {
  Project project;
  prepare(project);
  // prepare()'s configuration, with stale files removed.
  const auto configure = [&](int split) {
    project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": )" +
                        std::to_string(split) + R"(, "random_seed": 42,
        "export": {"generate_sitemap": true, "remove_stale": true}, "memory": {"batch_size": 3}})");
  };
  // Both exports begin where one run at another split size left the
  // folder, so that every site has stale pages to remove.
  const auto exportAtSplit4 = [&] {
    fs::remove_all(project.path("export"));
    configure(4);
    ASSERT_EQ(project.run().status, 3);
    configure(5);
  };
  exportAtSplit4();
  const RunResult whole = project.run();
  ASSERT_EQ(whole.status, 3) << whole.err;
  ASSERT_NE(whole.out.find("  Removed "), std::string::npos) << whole.out;
  const ManifestedExport one = manifestedExport(project);

  exportAtSplit4();
  const RunResult plan = runBatch(project, {"plan", "-o", "plan.json"});
  ASSERT_EQ(plan.status, 0) << plan.err;
  std::smatch planned;
  const std::string planText = project.read("plan.json");
  ASSERT_TRUE(std::regex_search(planText, planned, std::regex("\"run\": \"([0-9]+)\"")));
  const std::string planRun = planned[1];
  const fs::file_time_type marked = fs::last_write_time(project.path("export/.snipsite/run.json"));
  const auto runTasks = [&] {
    std::string sites;
    for (int task = 0; task < 3; ++task) {
      const RunResult run = runBatch(
          project, {"run", "-plan", "plan.json", "-task", std::to_string(task), "-tasks", "3"});
      EXPECT_TRUE(run.status == 0 || run.status == 3) << run.err;
      sites += siteLines(run.out);
    }
    return sites;
  };
  EXPECT_EQ(runTasks(), siteLines(whole.out));
  const ManifestedExport tasks = manifestedExport(project);
  EXPECT_TRUE(tasks.site == one.site);
  EXPECT_EQ(tasks.manifests, one.manifests);
  // The plan marked the run; every task's manifests carry its name and no
  // task wrote the mark again.
  EXPECT_EQ(tasks.runs, std::set<std::string>{planRun});
  EXPECT_EQ(fs::last_write_time(project.path("export/.snipsite/run.json")), marked);

  // The same plan's tasks again: every site file is already as they would
  // write it. (The folder that rows 3 and 6 share holds each row's site in
  // turn, so any re-run, in one process too, writes it again.)
  const auto before = modificationTimes(project);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  runTasks();
  const auto after = modificationTimes(project);
  for (const auto& [path, time] : before) {
    if (path.starts_with(".snipsite/") || path.starts_with("site-3/")) continue;
    EXPECT_TRUE(after.contains(path) && after.at(path) == time) << path;
  }
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(manifestedExport(project).site == one.site);
}

TEST(BatchExport, APlanMadeWithoutManifestsIsRefusedOnceTheProjectKeepsThem) {
  Project project;
  prepare(project);
  ASSERT_EQ(runBatch(project, {"plan", "-o", "plan.json"}).status, 0);
  EXPECT_FALSE(project.exists("export/.snipsite/run.json"));
  std::string config = project.read("config.json");
  config.replace(config.find("\"generate_sitemap\": true"), 24,
                 "\"generate_sitemap\": true, \"manifest\": true");
  project.writeConfig(config);
  const RunResult run =
      runBatch(project, {"run", "-plan", "plan.json", "-task", "0", "-tasks", "2"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("names no run, and config.json now keeps manifests; make a new plan"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(project.exists("export"));
}

TEST(BatchExport, APlanThatNoLongerMatchesIsRefusedNamingWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(const Project&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a database grown", [](const Project& p) { p.addPosts("c.db", {post(500)}); },
       "database c.db changed ("},
      {"a database added", [](const Project& p) { p.addPosts("d.db", {post(1)}); },
       "database d.db was added"},
      {"a database removed", [](const Project& p) { fs::remove(p.path("data/b.db")); },
       "database b.db is gone"},
      {"a CSV row changed",
       [](const Project& p) {
         std::string csv = p.read("CREATE.csv");
         csv.replace(csv.find("Author 5"), 8, "Author 9");
         p.write("CREATE.csv", csv);
       },
       "CREATE.csv changed"},
      {"the split size changed",
       [](const Project& p) {
         std::string config = p.read("config.json");
         config.replace(config.find("\"split_size\": 5"), 15, "\"split_size\": 6");
         p.writeConfig(config);
       },
       "split_size in config.json changed (5 -> 6)"},
      {"the batch size changed",
       [](const Project& p) {
         std::string config = p.read("config.json");
         config.replace(config.find("\"batch_size\": 3"), 15, "\"batch_size\": 4");
         p.writeConfig(config);
       },
       "memory.batch_size in config.json changed (3 -> 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    prepare(project);
    ASSERT_EQ(runBatch(project, {"plan", "-o", "plan.json"}).status, 0);
    c.change(project);
    const RunResult run =
        runBatch(project, {"run", "-plan", "plan.json", "-task", "0", "-tasks", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no longer matches the project: " + std::string(c.message)),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(project.exists("export"));
  }
}

TEST(BatchExport, AnEditedPlanIsRefusedAndNothingIsExported) {
  Project project;
  prepare(project);
  ASSERT_EQ(runBatch(project, {"plan", "-o", "plan.json"}).status, 0);
  const std::string plan = project.read("plan.json");
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"\"database\": \"b.db\"", "\"database\": \"../b.db\""},
      {"\"total_articles\": 63", "\"total_articles\": 59"},
      {"\"articles\": 5", "\"articles\": 4"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    std::string edited = plan;
    ASSERT_NE(edited.find(from), std::string::npos);
    edited.replace(edited.find(from), from.size(), to);
    project.write("edited.json", edited);
    const RunResult run =
        runBatch(project, {"run", "-plan", "edited.json", "-task", "0", "-tasks", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error reading plan "), std::string::npos) << run.err;
    EXPECT_FALSE(project.exists("export"));
  }
}

TEST(BatchExport, CommandLineErrorsEndWithStatus2AndTheUsage) {
  Project project;
  prepare(project);
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"export"},
      {"plan"},
      {"run", "-plan", "plan.json", "-task", "4", "-tasks", "4"},
      {"run", "-plan", "plan.json", "-task", "-1", "-tasks", "4"},
      {"run", "-plan", "plan.json", "-tasks", "4"},
      {"run", "-plan", "plan.json", "-task", "0", "-tasks", "0"},
      {"run", "-task", "0", "-tasks", "1"},
      {"run", "-plan", "plan.json", "-task", "0", "-tasks", "1", "-o", "x"},
  };
  for (const auto& args : lines) {
    const RunResult run = runBatch(project, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_NE(run.err.find("Usage of "), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  const RunResult help = runBatch(project, {"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.err.find(" run -plan PLAN -task K -tasks N"), std::string::npos) << help.err;
}

}  // namespace
