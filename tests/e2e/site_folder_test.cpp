// A site's folder is its foldering joined to the export folder; a foldering
// that climbs out of the export folder is refused, its chunk is used up and
// the run goes on with the next row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fault_support.h"

namespace {

namespace fs = std::filesystem;
using fault::Project;

struct Row {
  std::string foldering;
  std::string folder;   // where its site lands, below the export folder
  std::string refused;  // or, when refused, where it points, below the project
};

TEST(SiteFolderTest, FolderingsThatLeaveTheExportFolderAreRefusedAmongGoodRows) {
  Project project;
  const std::vector<Row> rows = {
      {"site-1", "site-1", ""},
      {"../escape", "", "out/escape"},
      {"a/../../b", "", "out/b"},
      {"/abs/site", "abs/site", ""},  // absolute-looking: still below the export folder
      {"..", "", "out"},
      {"x/../site-6", "site-6", ""},
      {"deep/./../../../up", "", "up"},
      {"sub/..", ".", ""},  // the export folder itself
  };
  project.writeConfig(R"({"data_folder": "data", "export_folder": "out/export",
      "split_size": 2, "memory": {"batch_size": 100}})");
  project.write("templates/article.gohtml", "<p>{{.Title}}</p>");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  std::string csv = "bucket,foldering,name\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    csv += "bucket-" + std::to_string(i + 1) + "," + rows[i].foldering + ",Author\n";
  }
  project.write("CREATE.csv", csv);
  // Slugs no other test uses, so that a page outside the project would be
  // this test's own.
  const std::string prefix = project.root().filename().string() + "-";
  project.addArticles("a.db", 1, 2 * static_cast<int>(rows.size()), prefix);

  auto result = project.run();
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err,
            "Export incomplete: 0 pages and 0 other files failed in 4 sites (4 sites were "
            "refused); the warnings above say which.\n");

  const std::string exportRoot = project.path("out/export").string();
  std::string expected =
      "Split size  : 2\nTemplate    : \nWorkers     : 1\nCreate CSV  : CREATE.csv\n" +
      std::string(40, '-') + "\nFound " + std::to_string(rows.size()) +
      " bucket mappings in CREATE.csv\n"
      "Streaming snippet articles from database...\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string bucket = "bucket-" + std::to_string(i + 1);
    expected += "\n[" + row.foldering + "] Bucket: " + bucket + " | Name: Author | Articles: 2\n";
    if (row.folder.empty()) {
      expected += "Warning: foldering " + row.foldering + " is refused: its folder " +
                  project.path(row.refused).string() + " lies outside the export folder " +
                  exportRoot + "\n";
    } else {
      expected += "Export completed for bucket: " + bucket + " (" + row.foldering + ")\n";
    }
  }
  expected +=
      "\nTotal articles streamed: 16\n" + std::string(40, '=') + "\nAll exports completed!\n";
  EXPECT_EQ(result.out, expected);

  // Each good row got its own chunk: the one after the row before it.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int first = 2 * static_cast<int>(i) + 1;
    const std::string page = prefix + std::to_string(first) + ".html";
    SCOPED_TRACE(rows[i].foldering);
    if (!rows[i].folder.empty()) {
      EXPECT_EQ(project.read("out/export/" + rows[i].folder + "/" + page),
                "<p>Title " + std::to_string(first) + "</p>");
    }
  }
  // Nothing was written outside the export folder: not beside it, not in
  // the project root, not above the project.
  std::vector<std::string> outside;
  for (const auto& entry : fs::recursive_directory_iterator(project.root())) {
    const std::string path = entry.path().string();
    if (!path.starts_with(exportRoot + "/") && path != exportRoot &&
        path != project.path("out").string() && !path.starts_with(project.path("data").string()) &&
        !path.starts_with(project.path("templates").string()) &&
        path != project.path("config.json").string() &&
        path != project.path("CREATE.csv").string()) {
      outside.push_back(path);
    }
  }
  EXPECT_EQ(outside, std::vector<std::string>{});
  for (const auto& entry : fs::directory_iterator(project.root().parent_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(prefix)) << entry.path();
  }
}

}  // namespace
