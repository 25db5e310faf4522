// export.concurrent_sites: sites exported side by side print, exit and
// write exactly what the same project exported one site at a time does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/cli_expect.h"
#include "support/project.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Project;
using testing_support::RunResult;

using Files = std::map<std::string, std::string>;

// Sites of 100 articles (with two workers each) and a last one of 30; a
// seed, so that every file is the same from run to run.
void writeConfig(const Project& project, int concurrentSites) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": 100,
      "worker_count": 2, "random_seed": 7, "memory": {"batch_size": 50},
      "export": {"generate_sitemap": true, "concurrent_sites": )" +
                      std::to_string(concurrentSites) + "}}");
}

void prepare(const Project& project, const std::vector<std::string>& folderings) {
  project.write("templates/article.gohtml",
                "{{.Title}}|{{range .RelatedArticles}}{{.Slug}} {{end}}|"
                "{{range .AIBlocks}}{{.}}{{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  std::string csv = "bucket,foldering,name\n";
  for (size_t i = 0; i < folderings.size(); ++i) {
    csv += "bucket-" + std::to_string(i + 1) + "," + folderings[i] + ",Author\n";
  }
  project.write("CREATE.csv", csv);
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

struct Outcome {
  RunResult run;
  Files files;
};

// A fatal line's time stamp differs from run to run: only its message is
// compared.
std::string withoutTimeStamp(const std::string& err) {
  if (err.size() >= 20 && cli_expect::isTimeStamp(std::string_view(err).substr(0, 20))) {
    return err.substr(20);
  }
  return err;
}

void expectSameOutcome(const Outcome& outcome, const Outcome& reference) {
  EXPECT_EQ(outcome.run.status, reference.run.status);
  EXPECT_EQ(outcome.run.out, reference.run.out);
  EXPECT_EQ(withoutTimeStamp(outcome.run.err), withoutTimeStamp(reference.run.err));
  EXPECT_EQ(outcome.files.size(), reference.files.size());
  EXPECT_TRUE(outcome.files == reference.files);
}

TEST(ConcurrentSitesProgram, SitesSideBySidePrintExitAndWriteAsOneAtATime) {
  // A dozen rows: a page that cannot be written, a refused row, a row
  // writing an earlier row's folder (never at the same time as it), a last
  // short site whose folder cannot be made and two rows left without
  // articles. (The workers of one site tell their failures in the order
  // they meet them, so only a site on one thread fails more than once.)
  const std::vector<std::string> folderings = {
      "site-1", "site-2", "../escape", "site-4",  "site-5",  "site-1", "site-7",
      "site-8", "site-9", "site-10",   "site-11", "site-12", "site-13"};
  Project project;
  prepare(project, folderings);
  project.addArticles("a.db", 1, 600);
  project.addArticles("b.db", 601, 430);
  const auto exportWith = [&](int concurrentSites) {
    writeConfig(project, concurrentSites);
    fs::remove_all(project.path("export"));
    fs::create_directories(project.path("export/site-2/article-150.html"));
    project.write("export/site-11", "a file where the site folder should be");
    Outcome outcome{project.run(), {}};
    outcome.files = exportedFiles(project);
    return outcome;
  };
  const Outcome reference = exportWith(1);
  ASSERT_EQ(reference.run.status, 3) << reference.run.err;
  for (const char* expected :
       {"[../escape] Bucket", "Warning: foldering ../escape is refused",
        "Warning: foldering site-1 names the same folder as foldering site-1", "article-150.html",
        "[site-11] Bucket: bucket-11 | Name: Author | Articles: 30", "[site-12] SKIPPED",
        "[site-13] SKIPPED", "Total articles streamed: 1030"}) {
    EXPECT_NE(reference.run.out.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(reference.run.err,
            "Export incomplete: 31 pages and 3 other files failed in 4 sites (1 site was "
            "refused) (1 site shares an earlier site's folder); the warnings above say which.\n");
  for (int concurrentSites : {2, 5}) {
    SCOPED_TRACE(concurrentSites);
    expectSameOutcome(exportWith(concurrentSites), reference);
  }
}

// The files of an export folder, with the manifests' folder apart: each
// manifest (and run.json) without its run's name and its files'
// modification times, which differ from run to run.
struct ManifestedFiles {
  Files site;
  Files manifests;
};

ManifestedFiles splitManifests(Files files) {
  static const std::regex run("\"run\": \"[0-9]+\"");
  static const std::regex modified("\"modified_ns\": -?[0-9]+");
  ManifestedFiles split;
  for (auto& [path, bytes] : files) {
    if (path.starts_with(".snipsite/")) {
      split.manifests[path] = std::regex_replace(std::regex_replace(bytes, run, "\"run\": \"\""),
                                                 modified, "\"modified_ns\": 0");
    } else {
      split.site[path] = std::move(bytes);
    }
  }
  return split;
}

TEST(ConcurrentSitesProgram, SitesSideBySideKeepTheManifestsAndRemoveTheStaleFilesOfOneAtATime) {
  // A dozen rows over two databases; the eighth writes the third's folder,
  // which therefore loses no stale file.
  std::vector<std::string> folderings;
  for (int i = 1; i <= 12; ++i) folderings.push_back("site-" + std::to_string(i == 8 ? 3 : i));
  Project project;
  prepare(project, folderings);
  project.addArticles("a.db", 1, 400);
  project.addArticles("b.db", 401, 200);
  const auto configure = [&](int split, int concurrentSites) {
    project.writeConfig(R"({"data_folder": "data", "export_folder": "export", "split_size": )" +
                        std::to_string(split) + R"(, "worker_count": 2, "random_seed": 7,
        "memory": {"batch_size": 50}, "export": {"generate_sitemap": true, "remove_stale": true,
        "concurrent_sites": )" +
                        std::to_string(concurrentSites) + "}}");
  };
  struct Runs {
    Outcome first;   // sites of 50 articles
    Outcome second;  // then of 45: every site loses pages to the one before
    ManifestedFiles firstFiles;
    ManifestedFiles secondFiles;
  };
  const auto exportWith = [&](int concurrentSites) {
    fs::remove_all(project.path("export"));
    Runs runs;
    configure(50, concurrentSites);
    runs.first.run = project.run();
    runs.firstFiles = splitManifests(exportedFiles(project));
    configure(45, concurrentSites);
    runs.second.run = project.run();
    runs.secondFiles = splitManifests(exportedFiles(project));
    return runs;
  };
  const Runs reference = exportWith(1);
  ASSERT_EQ(reference.second.run.status, 3) << reference.second.run.err;
  // site-1 keeps articles 1 to 45 of 50; site-2 now holds 46 to 90 of 51
  // to 100; site-3's folder is shared and keeps everything.
  EXPECT_NE(reference.second.run.out.find(
                "  Removed 5 stale files\nExport completed for bucket: bucket-1 (site-1)"),
            std::string::npos)
      << reference.second.run.out;
  EXPECT_NE(reference.second.run.out.find(
                "  Removed 10 stale files\nExport completed for bucket: bucket-2 (site-2)"),
            std::string::npos);
  EXPECT_EQ(reference.second.run.out.find(
                "  Removed 15 stale files\nExport completed for bucket: bucket-3 (site-3)"),
            std::string::npos);
  EXPECT_FALSE(reference.secondFiles.site.contains("site-1/article-46.html"));
  EXPECT_TRUE(reference.secondFiles.site.contains("site-3/article-101.html"));
  EXPECT_TRUE(reference.secondFiles.manifests.contains(".snipsite/site-12/manifest.json"));

  const Runs sideBySide = exportWith(3);
  const auto expectSame = [](const Outcome& outcome, const ManifestedFiles& files,
                             const Outcome& expected, const ManifestedFiles& expectedFiles) {
    EXPECT_EQ(outcome.run.status, expected.run.status);
    EXPECT_EQ(outcome.run.out, expected.run.out);
    EXPECT_EQ(withoutTimeStamp(outcome.run.err), withoutTimeStamp(expected.run.err));
    EXPECT_EQ(files.site.size(), expectedFiles.site.size());
    EXPECT_TRUE(files.site == expectedFiles.site);
    EXPECT_EQ(files.manifests, expectedFiles.manifests);
  };
  {
    SCOPED_TRACE("first export");
    expectSame(sideBySide.first, sideBySide.firstFiles, reference.first, reference.firstFiles);
  }
  {
    SCOPED_TRACE("after the new split size");
    expectSame(sideBySide.second, sideBySide.secondFiles, reference.second, reference.secondFiles);
  }
}

TEST(ConcurrentSitesProgram, AFailingDatabaseEndsTheRunAfterTheSameSites) {
  Project project;
  prepare(project, {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"});
  // Seven whole sites stream before the second database fails; the last,
  // short chunk is never exported.
  project.addArticles("a.db", 1, 730);
  project.write("data/b.db", "this is not a database, only text that fills a page");
  const auto exportWith = [&](int concurrentSites) {
    writeConfig(project, concurrentSites);
    fs::remove_all(project.path("export"));
    Outcome outcome{project.run(), {}};
    outcome.files = exportedFiles(project);
    return outcome;
  };
  const Outcome reference = exportWith(1);
  EXPECT_EQ(reference.run.status, 1);
  cli_expect::fatalLineStartingWith(reference.run.err,
                                    "Error streaming articles: error querying database: ");
  EXPECT_NE(reference.run.out.find("Export completed for bucket: bucket-7 (s7)"),
            std::string::npos);
  EXPECT_FALSE(project.exists("export/s8"));
  for (int concurrentSites : {3, 8}) {
    SCOPED_TRACE(concurrentSites);
    expectSameOutcome(exportWith(concurrentSites), reference);
  }
}

// The site named in each "[name] Bucket:" line of a run's output, in order,
// with whether its closing line follows it.
struct PrintedSite {
  std::string name;
  bool completed = false;
};

std::vector<PrintedSite> printedSites(const std::string& out) {
  std::vector<PrintedSite> sites;
  for (size_t at = out.find("\n["); at != std::string::npos; at = out.find("\n[", at + 1)) {
    const size_t end = out.find(']', at);
    const std::string name = out.substr(at + 2, end - at - 2);
    if (out.compare(end, 10, "] Bucket: ") != 0) continue;
    sites.push_back({name, false});
  }
  for (PrintedSite& site : sites) {
    site.completed = out.find("Export completed for bucket: bucket-" + site.name.substr(1) + " (" +
                              site.name + ")\n") != std::string::npos;
  }
  return sites;
}

TEST(ConcurrentSitesProgram, AStopPrintsTheFinishedSitesInTurnAndNamesEveryUnfinishedOne) {
  const std::vector<std::string> rows = {"s1", "s2", "s3", "s4", "s5", "s6"};
  Project project;
  prepare(project, rows);
  project.addArticles("a.db", 1, 600);
  writeConfig(project, 3);
  // Stopped as the second site to finish is done: others are in flight.
  const RunResult stopped = project.runSeamed({"--at", "site-finished#2=SIGINT"});
  ASSERT_EQ(stopped.status, 130) << stopped.err;
  EXPECT_EQ(stopped.out.find("All exports completed!"), std::string::npos);

  // The sites printed are the first rows, in order; all but the last
  // printed are complete, and the last is complete or the first one the
  // stop left unfinished.
  const std::vector<PrintedSite> printed = printedSites(stopped.out);
  ASSERT_FALSE(printed.empty()) << stopped.out;
  ASSERT_LE(printed.size(), rows.size()) << stopped.out;
  for (size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(printed[i].name, rows[i]);
    if (i + 1 < printed.size()) {
      EXPECT_TRUE(printed[i].completed) << printed[i].name;
    }
  }
  // Every site begun and left without its index is named; a site whose
  // last file was written just as the stop came may be named too, since the
  // run cannot tell that nothing was left for it to do; a site never begun
  // is not named. The names follow the rows' order.
  const auto mentioned = [&](const std::string& name) {
    for (const char* after : {" ", ",", "\n"}) {
      if (stopped.err.find(" " + name + after) != std::string::npos) return true;
    }
    return false;
  };
  std::vector<std::string> unfinished;
  std::vector<std::string> named;
  for (const std::string& name : rows) {
    const bool begun = project.exists("export/" + name);
    const bool complete = project.exists("export/" + name + "/index.html");
    if (begun && !complete) unfinished.push_back(name);
    if (mentioned(name)) {
      EXPECT_TRUE(begun) << name << " is named but was never begun: " << stopped.err;
      named.push_back(name);
    } else {
      EXPECT_FALSE(begun && !complete) << name << " is unfinished but not named: " << stopped.err;
    }
  }
  if (named.empty()) {
    // On few processors the two finished sites may have been the only
    // ones under way: the stop then came between sites.
    EXPECT_TRUE(unfinished.empty()) << stopped.err;
    EXPECT_TRUE(printed.back().completed) << stopped.out;
    EXPECT_EQ(stopped.err,
              "Export interrupted between two sites: no site is incomplete; run again to complete "
              "the export.\n");
  } else {
    std::string list = named.size() == 1 ? "site " : "sites ";
    for (size_t i = 0; i < named.size(); ++i) {
      if (i > 0) list += i + 1 == named.size() ? " and " : ", ";
      list += named[i];
    }
    EXPECT_EQ(stopped.err, "Export interrupted: " + list + (named.size() == 1 ? " is" : " are") +
                               " incomplete; run again to complete " +
                               (named.size() == 1 ? "it" : "them") + ".\n");
    if (!printed.back().completed) {
      EXPECT_EQ(printed.back().name, named.front());
    }
  }

  const RunResult again = project.run();
  EXPECT_EQ(again.status, 0) << again.err;
  for (const std::string& name : rows) {
    EXPECT_TRUE(project.exists("export/" + name + "/index.html")) << name;
  }
}

}  // namespace
