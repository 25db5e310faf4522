// Two rows of CREATE.csv whose sites land in one folder: the later site is
// exported all the same, over the earlier one's files, with a warning after
// its site line, and the run ends with exit status 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project.h"

namespace {

using testing_support::Project;

// Runs the program on CREATE.csv files whose rows may resolve to one export folder, and compares
// its site lines, warnings, exit status and error summary with text built from a table. Each table
// entry gives the folderings and, per row, the earlier row it collides with. The test derives the
// whole expected output from those two lists, so they must have the same length.
struct Case {
  std::string label;
  std::vector<std::string> folderings;
  // For each row, the earlier row whose folder it writes (-1: none).
  std::vector<int> sharesWith;
};

std::vector<Case> cases() {
  // With {"site", "x/../site", "./site/"} both later rows point to row 0, the first user of the
  // folder, and not to the row just before.
  std::vector<Case> all = {
      {"distinct folders", {"site", "other", "site-2"}, {-1, -1, -1}},
      {"the same foldering twice", {"site", "other", "site"}, {-1, -1, 0}},
      {"a path that cleans to the same folder", {"site", "x/../site", "./site/"}, {-1, 0, 0}},
  };
#ifdef _WIN32
  // Letter case and trailing dots and spaces are not part of a folder's
  // name there.
  all.push_back({"letter case", {"Site", "site", "SITE"}, {-1, 0, 0}});
  all.push_back({"a trailing dot", {"site", "site.", "SITE."}, {-1, 0, 0}});
  all.push_back({"letter case beyond ASCII", {"Zoë", "ZOË"}, {-1, 0}});
#else
  // Here the same spellings are distinct folders, so no row may be warned about.
  all.push_back({"letter case tells folders apart", {"Site", "site"}, {-1, -1}});
  all.push_back({"a trailing dot is part of the name", {"site", "site."}, {-1, -1}});
#endif
  return all;
}

TEST(SharedFolderTest, ARowThatWritesAnEarlierRowsFolderIsToldAndCounts) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    Project project;
    project.writeConfig(R"({"data_folder": "data", "export_folder": "export",
        "split_size": 2, "memory": {"batch_size": 100}})");
    project.write("templates/article.gohtml", "<p>{{.Title}}</p>");
    project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
    std::string csv = "bucket,foldering,name\n";
    for (size_t i = 0; i < c.folderings.size(); ++i) {
      csv += "bucket-" + std::to_string(i) + "," + c.folderings[i] + ",Author\n";
    }
    project.write("CREATE.csv", csv);
    // Two articles per row match the split_size of 2, so three rows get 6 articles and every site
    // line reads Articles: 2.
    project.addArticles("a.db", 1, 2 * static_cast<int>(c.folderings.size()));

    auto result = project.run();
    std::string expected;
    int shared = 0;
    for (size_t i = 0; i < c.folderings.size(); ++i) {
      const std::string& foldering = c.folderings[i];
      expected += "\n[" + foldering + "] Bucket: bucket-" + std::to_string(i) +
                  " | Name: Author | Articles: 2\n";
      if (c.sharesWith[i] >= 0) {
        ++shared;
        // The warning quotes both folderings as CREATE.csv spells them, not the cleaned path, and
        // stands between the site line and the completion line because the site is still exported.
        expected += "Warning: foldering " + foldering + " names the same folder as foldering " +
                    c.folderings[static_cast<size_t>(c.sharesWith[i])] +
                    " of an earlier row; this site's files replace that site's where their "
                    "names coincide, its index.html and sitemap.xml among them\n";
      }
      expected +=
          "Export completed for bucket: bucket-" + std::to_string(i) + " (" + foldering + ")\n";
    }
    // Only the part from the first site line up to the totals is compared, which leaves the text
    // around it free to change.
    const size_t start = result.out.find("\n[");
    ASSERT_NE(start, std::string::npos) << result.out;
    const size_t end = result.out.find("\nTotal articles streamed");
    EXPECT_EQ(result.out.substr(start, end - start), expected);
    if (shared == 0) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.status, 3);
      // The count decides the wording: one collision gives "1 site (1 site shares", two give "2
      // sites (2 sites share". The page and file failures stay 0, so the shared folder alone
      // causes status 3.
      const std::string sites = std::to_string(shared) + (shared == 1 ? " site" : " sites");
      EXPECT_EQ(result.err, "Export incomplete: 0 pages and 0 other files failed in " + sites +
                                " (" + sites + (shared == 1 ? " shares" : " share") +
                                " an earlier site's folder); the warnings above say which.\n");
    }
  }
}

}  // namespace
