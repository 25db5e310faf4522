// scripts/publish.sh against real rclone: to a remote that is a local
// folder (what each sync sends and deletes after re-exports), and to a
// local S3-protocol server started here on a free loopback port (the
// content types and Cache-Control the objects arrive with).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/project.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Project;
using testing_support::RunResult;
using testing_support::TempDir;

const fs::path kSource = SNIPSITE_SOURCE_DIR;

std::string rcloneProgram() {
  for (const char* candidate : {"/usr/bin/rclone", "/usr/local/bin/rclone"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return "";
}

#define SKIP_WITHOUT_RCLONE()                                                          \
  do {                                                                                 \
    if (rcloneProgram().empty()) {                                                     \
      GTEST_SKIP() << "rclone is not installed (scripts/install-deps.sh installs it)"; \
    }                                                                                  \
  } while (false)

// rclone configured by the environment alone, from a configuration file
// of its own that does not exist, so nothing of the machine's is used.
void hermeticRclone(const fs::path& scratch) {
  setenv("RCLONE_CONFIG", (scratch / "rclone.conf").c_str(), 1);
  // A CA bundle meant for other tools makes rclone refuse a plain-HTTP
  // endpoint.
  unsetenv("AWS_CA_BUNDLE");
}

void prepare(const Project& project, int split) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": "export",
      "inject_folder": "inject", "split_size": )" +
                      std::to_string(split) + R"(, "random_seed": 99,
      "export": {"generate_sitemap": true, "remove_stale": true}, "memory": {"batch_size": 10}})");
  project.write("templates/article.gohtml",
                "<h1>{{.Title}}</h1>{{range .RelatedArticles}}{{.Slug}} {{.Title}} {{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{.Title}} {{end}}");
  project.write("inject/ars.js", "var a = 1;\n");
  project.write("CREATE.csv", "bucket,foldering,name\nb1,one,A\nb2,two,B\nb3,three,C\n");
  if (!project.exists("data/a.db")) project.addArticles("a.db", 1, 20);
}

void exportProject(const Project& project) {
  const RunResult result = project.run();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

// publish.sh OPTIONS PROJECT REMOTE AFTER -- -v, run from the project
// folder.
RunResult publish(const Project& project, const std::string& remote,
                  const std::vector<std::string>& options = {},
                  const std::vector<std::string>& after = {}) {
  std::vector<std::string> all = {(kSource / "scripts/publish.sh").string()};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(project.root().string());
  all.push_back(remote);
  all.insert(all.end(), after.begin(), after.end());
  all.push_back("--");
  all.push_back("-v");
  return testing_support::runProgram("/bin/bash", all, project.root());
}

// What rclone -v says it did: the names of the objects copied and deleted.
struct Transfers {
  std::set<std::string> copied;
  std::set<std::string> deleted;
};

Transfers transfers(const RunResult& run) {
  Transfers seen;
  const std::regex action("INFO  : (.*): (Copied|Deleted)");
  const std::string all = run.out + run.err;
  for (size_t start = 0; start < all.size();) {
    const size_t end = std::min(all.find('\n', start), all.size());
    const std::string line = all.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (std::regex_search(line, match, action)) {
      (match[2] == "Copied" ? seen.copied : seen.deleted).insert(match[1]);
    }
  }
  return seen;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : namesIn(folder)) {
    files[name] = testing_support::readFile(folder / name);
  }
  return files;
}

TEST(Publish, EachSyncSendsOnlyWhatTheExportChangedAndDeletesWhatASiteNoLongerHas) {
  SKIP_WITHOUT_RCLONE();
  Project project;
  TempDir remote;
  hermeticRclone(remote.path());
  setenv("RCLONE_CONFIG_SITES_TYPE", "alias", 1);
  setenv("RCLONE_CONFIG_SITES_REMOTE", remote.path().c_str(), 1);
  // Sites of 7, 7 and 6; then of 10 and 10, the third row left without
  // articles.
  prepare(project, 7);
  exportProject(project);
  RunResult first = publish(project, "sites");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  for (const auto& [bucket, folder] :
       std::map<std::string, std::string>{{"b1", "one"}, {"b2", "two"}, {"b3", "three"}}) {
    EXPECT_EQ(contents(remote.path() / bucket), contents(project.path("export/" + folder)))
        << bucket;
  }
  EXPECT_FALSE(fs::exists(remote.path() / ".snipsite"));

  // An identical seeded re-export: nothing to send.
  exportProject(project);
  RunResult identical = publish(project, "sites");
  ASSERT_EQ(identical.status, 0) << identical.err;
  EXPECT_EQ(transfers(identical).copied, std::set<std::string>{}) << identical.err;
  EXPECT_EQ(transfers(identical).deleted, std::set<std::string>{}) << identical.err;

  // One article changed: exactly the files whose bytes changed.
  const auto before = contents(project.path("export/one"));
  testing_support::execSql(project.path("data/a.db"),
                           "UPDATE posts SET ai_title = 'Changed' WHERE id = 2;");
  exportProject(project);
  const auto after = contents(project.path("export/one"));
  std::set<std::string> changed;
  for (const auto& [name, bytes] : after) {
    if (before.at(name) != bytes) changed.insert(name);
  }
  ASSERT_TRUE(changed.contains("article-2.html"));
  RunResult oneChange = publish(project, "sites");
  ASSERT_EQ(oneChange.status, 0) << oneChange.err;
  EXPECT_EQ(transfers(oneChange).copied, changed) << oneChange.err;

  // A new split size: the pages that moved from site two to site one go
  // from its folder and then from its bucket; the row the last run left
  // without articles is not published.
  prepare(project, 10);
  exportProject(project);
  RunResult resplit = publish(project, "sites");
  ASSERT_EQ(resplit.status, 0) << resplit.err;
  EXPECT_EQ(transfers(resplit).deleted,
            (std::set<std::string>{"article-8.html", "article-9.html", "article-10.html"}))
      << resplit.err;
  EXPECT_EQ(namesIn(remote.path() / "b1"), namesIn(project.path("export/one")));
  EXPECT_EQ(namesIn(remote.path() / "b2"), namesIn(project.path("export/two")));
  EXPECT_NE(resplit.err.find("publish: skipping row 3 (three): the last export run did not "
                             "finish it"),
            std::string::npos)
      << resplit.err;
  EXPECT_TRUE(fs::exists(remote.path() / "b3/article-15.html"));
}

TEST(Publish, SitesNamedBySitePublishOnlyTheirRows) {
  SKIP_WITHOUT_RCLONE();
  Project project;
  TempDir remote;
  hermeticRclone(remote.path());
  setenv("RCLONE_CONFIG_SITES_TYPE", "alias", 1);
  setenv("RCLONE_CONFIG_SITES_REMOTE", remote.path().c_str(), 1);
  prepare(project, 7);
  exportProject(project);

  // A name that no row has publishes nothing, wherever it stands.
  const RunResult misspelt = publish(project, "sites", {"--site", "one"}, {"--site", "tow"});
  EXPECT_EQ(misspelt.status, 1);
  EXPECT_NE(misspelt.err.find("publish: no row of CREATE.csv has foldering tow"), std::string::npos)
      << misspelt.err;
  EXPECT_TRUE(fs::is_empty(remote.path()));

  // As a batch task appends its sites: after the remote.
  const RunResult two = publish(project, "sites", {}, {"--site", "two", "--site", "three"});
  ASSERT_EQ(two.status, 0) << two.out << two.err;
  EXPECT_FALSE(fs::exists(remote.path() / "b1"));
  EXPECT_EQ(contents(remote.path() / "b2"), contents(project.path("export/two")));
  EXPECT_EQ(contents(remote.path() / "b3"), contents(project.path("export/three")));

  // A named row the last run did not finish is still passed over.
  prepare(project, 10);
  exportProject(project);
  const RunResult unfinished = publish(project, "sites", {"--site", "three"});
  EXPECT_EQ(unfinished.status, 1);
  EXPECT_NE(unfinished.err.find("skipping row 3 (three): the last export run did not finish it"),
            std::string::npos)
      << unfinished.err;
  EXPECT_EQ(transfers(unfinished).copied, std::set<std::string>{});
}

// The local S3 server, on a port the system picks; stopped when done.
class S3Server {
 public:
  explicit S3Server(const fs::path& data) {
    const fs::path script = kSource / "tools/s3rver/node_modules/s3rver/bin/s3rver.js";
    if (!fs::exists(script)) return;
    log_ = data.parent_path() / "s3rver.log";
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(log_.c_str(), "w", stdout)) _exit(126);
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      // Any secret signs for the one account it knows.
      execlp("node", "node", script.c_str(), "-d", data.c_str(), "-a", "127.0.0.1", "-p", "0",
             "--allow-mismatched-signatures", static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 200 && port_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::smatch match;
      const std::string text = testing_support::readFile(log_);
      if (std::regex_search(text, match, listening)) port_ = match[1];
    }
  }
  ~S3Server() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  S3Server(const S3Server&) = delete;
  S3Server& operator=(const S3Server&) = delete;

  bool installed() const { return pid_ != 0; }
  const std::string& port() const { return port_; }

 private:
  pid_t pid_ = 0;
  fs::path log_;
  std::string port_;
};

TEST(Publish, ObjectsArriveWithTheirContentTypesAndTheConfiguredCacheControl) {
  SKIP_WITHOUT_RCLONE();
  Project project;
  TempDir scratch;
  hermeticRclone(scratch.path());
  const fs::path data = scratch.path() / "s3";
  fs::create_directories(data);
  S3Server server(data);
  if (!server.installed()) {
    GTEST_SKIP() << "the S3 test server is not installed (npm ci in tools/s3rver)";
  }
  ASSERT_FALSE(server.port().empty()) << "the S3 test server did not start";
  const std::string secret = "a-secret-the-output-never-shows";
  setenv("RCLONE_CONFIG_S3TEST_TYPE", "s3", 1);
  setenv("RCLONE_CONFIG_S3TEST_PROVIDER", "Other", 1);
  setenv("RCLONE_CONFIG_S3TEST_ENDPOINT", ("http://127.0.0.1:" + server.port()).c_str(), 1);
  setenv("RCLONE_CONFIG_S3TEST_ACCESS_KEY_ID", "S3RVER", 1);
  setenv("RCLONE_CONFIG_S3TEST_SECRET_ACCESS_KEY", secret.c_str(), 1);
  prepare(project, 10);
  project.write("CREATE.csv", "bucket,foldering,name\nsite-one,one,A\n");
  exportProject(project);

  RunResult sent = publish(project, "s3test", {"--cache-control", "public, max-age=60"});
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  EXPECT_EQ(sent.out.find(secret), std::string::npos);
  EXPECT_EQ(sent.err.find(secret), std::string::npos);
  const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                    {".xml", "text/xml; charset=utf-8"},
                                                    {".txt", "text/plain; charset=utf-8"},
                                                    {".js", "text/javascript; charset=utf-8"}};
  const std::set<std::string> site = namesIn(project.path("export/one"));
  std::set<std::string> objects;
  const std::string suffix = "._S3rver_metadata.json";
  for (const std::string& name : namesIn(data / "site-one")) {
    if (!name.ends_with(suffix)) continue;
    const std::string object = name.substr(0, name.size() - suffix.size());
    objects.insert(object);
    rapidjson::Document metadata;
    metadata.Parse(testing_support::readFile(data / "site-one" / name).c_str());
    ASSERT_TRUE(metadata.IsObject()) << name;
    EXPECT_EQ(std::string(metadata["content-type"].GetString()),
              types.at(fs::path(object).extension().string()))
        << object;
    EXPECT_EQ(std::string(metadata["cache-control"].GetString()), "public, max-age=60") << object;
  }
  EXPECT_EQ(objects, site);

  // Under --checksum a new Cache-Control alone sends nothing again.
  RunResult again = publish(project, "s3test", {"--cache-control", "no-cache"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(transfers(again).copied, std::set<std::string>{}) << again.err;
}

}  // namespace
