// export.manifest and export.remove_stale: each site's manifest lists its
// files; a file whose new bytes are already on disk, unchanged since the
// manifest, is left alone; files a site no longer has are removed when
// asked, and nothing else ever is.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/project.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Project;

// A file's modification time in nanoseconds since 1970, as finely as the
// system keeps it (the C++ library of the Windows build gives whole
// seconds only).
int64_t modifiedNs(const fs::path& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A failed lookup gives -1, as in the other branch, so a missing file yields a value that no
  // ordinary file has instead of an exception.
  if (!GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened to 64 bits before the shift; shifting it as a 32-bit value would lose
  // it.
  const int64_t steps = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
  // Windows counts file times in steps of 100 nanoseconds from 1601. Taking off the steps up to
  // 1970 and multiplying by 100 gives the same scale as the other branch.
  return (steps - 116444736000000000) * 100;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  // The seconds are widened before the multiplication, which would overflow 32 bits from the third
  // second on.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

// Bytes and time are kept side by side because a file rewritten with identical bytes shows only in
// its time.
struct FileState {
  std::string bytes;
  int64_t modified;
};
// Every file of the export folder but the manifests, by relative path.
using Snapshot = std::map<std::string, FileState>;

// Walks the whole export folder and reads each regular file into memory. The folder must exist,
// since the iterator throws on a missing one. Keys are relative and use forward slashes on Windows
// too, so tests can write "one/index.html" everywhere.
Snapshot snapshot(const Project& project) {
  Snapshot files;
  const fs::path root = project.path("export");
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Skipping the entry alone would not be enough: the iterator would still descend into the
    // folder on its next step and bring the manifests in, whose contents may change from run to
    // run.
    if (it->path().filename() == ".snipsite") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    files[fs::relative(it->path(), root).generic_string()] = {testing_support::readFile(it->path()),
                                                              modifiedNs(it->path())};
  }
  return files;
}

// The files whose bytes, or whose modification time, differ between two
// snapshots (or that only one of them has).
std::set<std::string> differing(const Snapshot& a, const Snapshot& b, bool byTime) {
  // The first loop takes paths of `a` that `b` lacks or holds differently, the second those only
  // `b` has. With byTime set the bytes are not compared at all, so a rewrite with equal bytes
  // counts as a difference; without it, only content does.
  std::set<std::string> paths;
  for (const auto& [path, state] : a) {
    const auto other = b.find(path);
    // The end check must come first, because the comparison after it dereferences `other`.
    if (other == b.end() ||
        (byTime ? other->second.modified != state.modified : other->second.bytes != state.bytes)) {
      paths.insert(path);
    }
  }
  for (const auto& [path, state] : b) {
    if (!a.contains(path)) paths.insert(path);
  }
  return paths;
}

// A file's time moves on with the next write, even on a file system whose
// clock advances in steps of a few milliseconds.
void letTheClockMove() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// Goes into every configuration that prepare writes, so that two runs over the same data can be
// compared byte for byte.
const char* kSeed = R"("random_seed": 4242)";

// Two sites of `split` articles from 20 (slugs article-1 ... article-20).
void prepare(const Project& project, int split, const std::string& exportKeys, int workers = 1) {
  // `exportKeys` is pasted straight after the sitemap key, so it must be empty or begin with a
  // comma, as kManifestKey and kRemoveStaleKey do.
  project.writeConfig(
      R"({"data_folder": "data", "export_folder": "export", "inject_folder": "inject", "split_size": )" +
      std::to_string(split) + R"(, "worker_count": )" + std::to_string(workers) + ", " + kSeed +
      R"(, "export": {"generate_sitemap": true)" + exportKeys +
      R"(}, "memory": {"batch_size": 10}})");
  // The page prints the titles of its related articles, so changing one article's title can change
  // the bytes of other pages too.
  project.write("templates/article.gohtml",
                "<h1>{{.Title}}</h1>{{range .RelatedArticles}}{{.Slug}} {{.Title}} {{end}}"
                "{{range .AIBlocks}}{{.}}{{end}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{.Title}} {{end}}");
  project.write("inject/head1.js", "console.log(1);\n");
  project.write("CREATE.csv", "bucket,foldering,name\nb1,one,A\nb2,two,B\n");
  // Articles are added only the first time. A test can therefore call prepare again to change the
  // split size over the same data; the templates and CREATE.csv are reset by each call, so a
  // test's own versions must be written after it.
  if (!project.exists("data/a.db")) project.addArticles("a.db", 1, 20);
}

void runClean(const Project& project) {
  // A failed ASSERT returns from this helper only; the calling test carries on after it.
  const auto result = project.run();
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

const char* kManifestKey = R"(, "manifest": true)";
// This key alone also makes the program keep manifests: tests that set nothing else read
// manifest.json after the run.
const char* kRemoveStaleKey = R"(, "remove_stale": true)";

TEST(Manifest, ASeededReExportLeavesEveryFileAsItWas) {
  // One worker and several: the sequential and the parallel site run.
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    Project project;
    // With the 200 articles added below there are 220, so site one gets 120 pages and site two the
    // other 100, many times the batch size of 10.
    prepare(project, 120, kManifestKey, workers);
    project.addArticles("b.db", 21, 200);
    runClean(project);
    const Snapshot before = snapshot(project);
    // 120 + 100 pages and four further files for each of two sites make 228. The check also keeps
    // the comparisons below from passing on two empty snapshots.
    ASSERT_EQ(before.size(), 220u + 2u * 4u);  // pages, index, sitemap, robots.txt, head1.js
    letTheClockMove();
    runClean(project);
    const Snapshot after = snapshot(project);
    // Equal times show that the second run did not write the files again; equal bytes alone would
    // also hold after a full rewrite.
    EXPECT_EQ(differing(before, after, /*byTime=*/true), std::set<std::string>{});
    EXPECT_EQ(differing(before, after, /*byTime=*/false), std::set<std::string>{});
  }
}

TEST(Manifest, OneChangedArticleRewritesExactlyTheFilesWhoseBytesChange) {
  Project project;
  prepare(project, 10, kManifestKey);
  runClean(project);
  const Snapshot before = snapshot(project);
  // Article 4 lies in site one, which holds articles 1 to 10, so nothing in site two can name it.
  testing_support::execSql(project.path("data/a.db"),
                           "UPDATE posts SET ai_title = 'A new title' WHERE id = 4;");
  letTheClockMove();
  runClean(project);
  const Snapshot after = snapshot(project);
  const std::set<std::string> changedBytes = differing(before, after, false);
  // Its own page, and the index and the related lists that name it.
  EXPECT_TRUE(changedBytes.contains("one/article-4.html"));
  EXPECT_TRUE(changedBytes.contains("one/index.html"));
  // Ten pages and the index, 11 files, are the most that can hold the title. The sitemap,
  // robots.txt and the script copy, which bring the site to 14, do not.
  EXPECT_LT(changedBytes.size(), 12u);
  for (const std::string& path : changedBytes) EXPECT_TRUE(path.starts_with("one/")) << path;
  // The files written are the same set as the files whose bytes changed: none was rewritten
  // needlessly.
  EXPECT_EQ(differing(before, after, true), changedBytes);
}

TEST(Manifest, AFileChangedSinceTheManifestIsWrittenAgain) {
  struct Case {
    const char* what;
    // `path` is relative to the project folder, so it starts with "export/", unlike the snapshot
    // keys. The lambdas below capture nothing and so convert to this plain function pointer.
    void (*change)(const Project&, const std::string& path);
  };
  const std::vector<Case> cases = {
      {"same size, other bytes",
       [](const Project& p, const std::string& path) {
         std::string bytes = p.read(path);
         // Choosing 'y' when the first byte is already 'x' guarantees a real change, while the
         // size stays the same and cannot give the edit away.
         bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
         p.write(path, bytes);
       }},
      {"the same bytes written again",
       [](const Project& p, const std::string& path) { p.write(path, p.read(path)); }},
      {"cut short",
       [](const Project& p, const std::string& path) { p.write(path, p.read(path).substr(0, 3)); }},
      {"removed", [](const Project& p, const std::string& path) { fs::remove(p.path(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project project;
    prepare(project, 10, kManifestKey);
    runClean(project);
    const Snapshot exported = snapshot(project);
    letTheClockMove();
    for (const char* path : {"export/one/article-2.html", "export/two/sitemap.xml",
                             "export/one/robots.txt", "export/two/index.html"}) {
      c.change(project, path);
    }
    // Taken between the edit and the run, so that a write by the program can be told from the
    // write the test itself made. For a removed file, its return is the difference.
    const Snapshot changed = snapshot(project);
    letTheClockMove();
    runClean(project);
    const Snapshot after = snapshot(project);
    EXPECT_EQ(differing(exported, after, false), std::set<std::string>{});
    for (const char* path :
         {"one/article-2.html", "two/sitemap.xml", "one/robots.txt", "two/index.html"}) {
      EXPECT_TRUE(differing(changed, after, true).contains(path)) << path;
    }
    // The others stay as they were.
    EXPECT_EQ(differing(exported, after, true).size(), 4u);
  }
}

std::string xxh3Hex(const std::string& bytes) {
  XXH128_canonical_t canonical;
  // The canonical form has a fixed byte order, so the text is the same on every processor. Its 16
  // bytes become 32 hex digits.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
  std::string hex;
  for (unsigned char byte : canonical.digest) {
    static const char digits[] = "0123456789abcdef";
    // The high four bits come first: byte 0xa7 becomes "a7".
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

TEST(Manifest, ListsExactlyTheSiteFilesWithSizesHashesTypesAndTheRun) {
  Project project;
  prepare(project, 10, kManifestKey);
  runClean(project);
  // Both sites' manifests must carry the run identifier in this file, which ties them to one and
  // the same run.
  const std::string run = project.read("export/.snipsite/run.json");
  for (const std::string site : {"one", "two"}) {
    SCOPED_TRACE(site);
    rapidjson::Document manifest;
    manifest.Parse(project.read("export/.snipsite/" + site + "/manifest.json").c_str());
    // The lookups below need an object, so a manifest that does not parse ends the test here.
    ASSERT_TRUE(manifest.IsObject());
    EXPECT_EQ(std::string(manifest["bucket"].GetString()), site == "one" ? "b1" : "b2");
    EXPECT_EQ(std::string(manifest["foldering"].GetString()), site);
    EXPECT_EQ(run, std::string("{\"run\": \"") + manifest["run"].GetString() + "\"}\n");
    std::set<std::string> listed;
    for (const auto& file : manifest["files"].GetArray()) {
      const std::string name = file["path"].GetString();
      listed.insert(name);
      const fs::path path = project.path("export/" + site + "/" + name);
      ASSERT_TRUE(fs::is_regular_file(path)) << name;
      const std::string bytes = testing_support::readFile(path);
      EXPECT_EQ(file["size"].GetInt64(), static_cast<int64_t>(bytes.size())) << name;
      EXPECT_EQ(std::string(file["hash"].GetString()), xxh3Hex(bytes)) << name;
      // The recorded time must equal the one on disk to the nanosecond, since an unchanged time is
      // part of what lets a later run leave the file alone.
      EXPECT_EQ(file["modified_ns"].GetInt64(), modifiedNs(path)) << name;
      const std::string extension = path.extension().string();
      const std::map<std::string, std::string> types = {{".html", "text/html"},
                                                        {".xml", "text/xml"},
                                                        {".txt", "text/plain"},
                                                        {".js", "text/javascript"}};
      // `at` throws for an extension outside the map, so a listed file of an unexpected kind fails
      // the test.
      EXPECT_EQ(std::string(file["type"].GetString()), types.at(extension) + "; charset=utf-8");
    }
    std::set<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(project.path("export/" + site))) {
      onDisk.insert(entry.path().filename().string());
    }
    // Comparing whole sets works both ways: a file missing from the manifest fails just as a
    // listed file missing from the folder does, including any temporary file left behind.
    EXPECT_EQ(listed, onDisk);
    EXPECT_EQ(listed.size(), 10u + 4u);
  }
}

// The page template, failing for the article titled "Title 3".
const char* kFailingForThree =
    "{{if eq .Title \"Title 3\"}}{{index .Images 9}}{{end}}<h1>{{.Title}}</h1>";

TEST(RemoveStale, ASplitSizeChangeRemovesExactlyThePagesThatMovedAway) {
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    Project project;
    // 1-10 in one, 11-20 in two; then 1-8 in one, 9-16 in two, 17-20 nowhere.
    prepare(project, 10, kRemoveStaleKey, workers);
    runClean(project);
    // It has a page's extension and sits in the site's folder, but no manifest lists it, so it
    // must survive the removal.
    project.write("export/one/notes.html", "the operator's own page");
    project.write("export/one/extra.txt", "the operator's own file");
    prepare(project, 8, kRemoveStaleKey, workers);
    // Written after prepare, which would have put the working template back. Article 3 stays in
    // site one under both split sizes, so its page is not stale; its failed render is why the run
    // ends with 3.
    project.write("templates/article.gohtml", kFailingForThree);
    const auto result = project.run();
    EXPECT_EQ(result.status, 3) << result.out << result.err;

    // Site one loses 9 and 10 and site two loses 17 to 20, which gives the counts 2 and 4 expected
    // in the output below. Articles 9 and 10 live on in site two's folder.
    for (const char* gone : {"one/article-9.html", "one/article-10.html", "two/article-17.html",
                             "two/article-18.html", "two/article-19.html", "two/article-20.html"}) {
      EXPECT_FALSE(project.exists(std::string("export/") + gone)) << gone;
    }
    for (const char* kept :
         {"one/notes.html", "one/extra.txt", "one/article-3.html", "one/article-8.html",
          "two/article-9.html", "two/article-16.html", "one/head1.js", "two/robots.txt"}) {
      EXPECT_TRUE(project.exists(std::string("export/") + kept)) << kept;
    }
    // The page whose render failed keeps its place in the manifest, so it
    // is removed only once its article is gone.
    EXPECT_NE(project.read("export/.snipsite/one/manifest.json").find("\"article-3.html\""),
              std::string::npos);
    // One line per site that removed any, after its other lines and before
    // its completion line.
    const std::string one = "  Removed 2 stale files\nExport completed for bucket: b1 (one)\n";
    const std::string two = "  Removed 4 stale files\nExport completed for bucket: b2 (two)\n";
    EXPECT_NE(result.out.find(one), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(two), std::string::npos) << result.out;
    // The failed page is reported before the removal line, and the failure does not keep the site
    // from removing its stale files.
    EXPECT_LT(result.out.find("error rendering article-3"), result.out.find(one));

    // Nothing left to remove on the next run.
    project.write("templates/article.gohtml", "<h1>{{.Title}}</h1>");
    const auto again = project.run();
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("Removed"), std::string::npos) << again.out;
  }
}

// The manifest of site one, exported with split size 10, edited by `edit`.
struct Hostile {
  const char* what;
  std::string (*edit)(std::string manifest);
};

// Changes the first occurrence only and returns the text as it was when `from` is absent; the
// test's ASSERT_NE catches an edit that did not take.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(RemoveStale, ACorruptOrHostileManifestIsToldAndRemovesNothing) {
  const std::vector<Hostile> cases = {
      {"not JSON", [](std::string m) { return m.substr(0, m.size() / 2); }},
      {"no list of files", [](std::string m) { return replaced(m, "\"files\"", "\"filez\""); }},
      {"a path that climbs out",
       [](std::string m) { return replaced(m, "\"article-9.html\"", "\"../outside.html\""); }},
      {"a path into a subfolder",
       [](std::string m) { return replaced(m, "\"article-9.html\"", "\"sub/inner.html\""); }},
      {"an absolute path",
       [](std::string m) { return replaced(m, "\"article-9.html\"", "\"/tmp/x.html\""); }},
      {"a drive", [](std::string m) { return replaced(m, "\"article-9.html\"", "\"C:x.html\""); }},
      {"a name the program never writes",
       [](std::string m) { return replaced(m, "\"article-9.html\"", "\"extra.txt\""); }},
      {"another site's bucket",
       [](std::string m) { return replaced(m, "\"bucket\": \"b1\"", "\"bucket\": \"b2\""); }},
      {"another site's foldering",
       [](std::string m) {
         return replaced(m, "\"foldering\": \"one\"", "\"foldering\": \"two\"");
       }},
      {"one file twice",
       [](std::string m) { return replaced(m, "\"article-9.html\"", "\"article-1.html\""); }},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    Project project;
    prepare(project, 10, kRemoveStaleKey);
    runClean(project);
    const std::string manifest = project.read("export/.snipsite/one/manifest.json");
    const std::string edited = c.edit(manifest);
    ASSERT_NE(edited, manifest);
    project.write("export/.snipsite/one/manifest.json", edited);
    // These files stand where some of the edited entries point, so a removal that followed such an
    // entry would show as a missing file.
    for (const char* bait :
         {"export/outside.html", "export/one/sub/inner.html", "export/one/extra.txt"}) {
      project.write(bait, "not the program's");
    }
    // Going from 10 to 8 articles makes pages 9 and 10 of site one stale, so an accepted manifest
    // would lead to removals.
    prepare(project, 8, kRemoveStaleKey);
    const auto result = project.run();
    EXPECT_EQ(result.status, 3) << result.out;
    const std::string warning =
        "Warning: ignoring the manifest " + project.printed("export/.snipsite/one/manifest.json");
    EXPECT_NE(result.out.find(warning), std::string::npos) << result.out;
    // Page 10 is still listed correctly in most of the edited manifests, yet it stays: one bad
    // entry rules out the whole manifest, not just itself.
    for (const char* kept :
         {"export/one/article-9.html", "export/one/article-10.html", "export/outside.html",
          "export/one/sub/inner.html", "export/one/extra.txt"}) {
      EXPECT_TRUE(project.exists(kept)) << kept;
    }
    // Two is the number site one would have removed. Site two's manifest is untouched, so its own
    // removal line may well appear and is not ruled out.
    EXPECT_EQ(result.out.find("Removed 2"), std::string::npos) << result.out;
  }
}

TEST(RemoveStale, AStaleNameThatIsALinkOrAFolderIsLeftAlone) {
  SKIP_UNLESS_LINUX("symbolic links");
  Project project;
  prepare(project, 10, kRemoveStaleKey);
  runClean(project);
  project.write("outside/target.html", "the target");
  fs::remove(project.path("export/one/article-9.html"));
  // Following the link would reach a file outside the export folder, so both the link and its
  // target are checked after the run.
  fs::create_symlink(project.path("outside/target.html"),
                     project.path("export/one/article-9.html"));
  fs::remove(project.path("export/one/article-10.html"));
  fs::create_directory(project.path("export/one/article-10.html"));
  prepare(project, 8, kRemoveStaleKey);
  const auto result = project.run();
  // Leaving these two names alone is not counted as a problem: the run still ends with 0.
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(fs::is_symlink(project.path("export/one/article-9.html")));
  EXPECT_EQ(project.read("outside/target.html"), "the target");
  EXPECT_TRUE(fs::is_directory(project.path("export/one/article-10.html")));
  // Site two's stale pages are plain files.
  EXPECT_EQ(result.out.find("  Removed"),
            result.out.find("  Removed 4 stale files\nExport completed for bucket: b2"))
      << result.out;
}

TEST(RemoveStale, AFolderSharedWithAnEarlierRowGetsNoRemoval) {
  Project project;
  prepare(project, 10, kRemoveStaleKey);
  project.write("CREATE.csv", "bucket,foldering,name\nb1,one,A\nb1,one,A\n");
  const auto first = project.run();
  EXPECT_EQ(first.status, 3);
  // The second row wrote over the first one's folder and manifest; a run
  // that moves pages removes none of either row's.
  prepare(project, 8, kRemoveStaleKey);
  // prepare has just put the two-folder CREATE.csv back, so the shared folder must be set up
  // again.
  project.write("CREATE.csv", "bucket,foldering,name\nb1,one,A\nb1,one,A\n");
  const auto second = project.run();
  EXPECT_EQ(second.status, 3);
  // The first run put 1 to 10 and then 11 to 20 into the one folder. With a split size of 8 the
  // rows cover only 1 to 16, so pages 17 to 20 belong to neither row and still stay.
  for (int id = 1; id <= 20; ++id) {
    EXPECT_TRUE(project.exists("export/one/article-" + std::to_string(id) + ".html")) << id;
  }
  EXPECT_EQ(second.out.find("Removed"), std::string::npos) << second.out;
}

TEST(Manifest, AnInterruptedRunLeavesThePreviousManifestAndItsFilesAreWrittenAgain) {
  Project project;
  prepare(project, 10, kRemoveStaleKey);
  runClean(project);
  const std::string manifest = project.read("export/.snipsite/one/manifest.json");
  const Snapshot exported = snapshot(project);
  letTheClockMove();
  // A page written by a run that does not finish (it was missing) ...
  fs::remove(project.path("export/one/article-1.html"));
  const auto stopped = project.runSeamed({"--at", "page-written#3=SIGINT"});
  EXPECT_EQ(stopped.status, 130) << stopped.out;
  // The stopped run leaves the manifest byte for byte as it was, so the next run judges the files
  // by the last finished export.
  EXPECT_EQ(project.read("export/.snipsite/one/manifest.json"), manifest);
  const Snapshot interrupted = snapshot(project);
  letTheClockMove();
  runClean(project);
  const Snapshot after = snapshot(project);
  EXPECT_EQ(differing(exported, after, false), std::set<std::string>{});
  // ... are written again, the rest left alone.
  EXPECT_TRUE(differing(interrupted, after, true).contains("one/article-1.html"));
  // Compared with the first export, so neither the stopped run nor the one after it wrote these
  // two files.
  EXPECT_FALSE(differing(exported, after, true).contains("one/article-9.html"));
  EXPECT_FALSE(differing(exported, after, true).contains("two/index.html"));
}

TEST(Manifest, WithoutEitherKeyNothingIsKeptAndEveryFileIsWritten) {
  Project project;
  prepare(project, 10, R"(, "manifest": false)");
  runClean(project);
  const Snapshot before = snapshot(project);
  letTheClockMove();
  runClean(project);
  EXPECT_FALSE(project.exists("export/.snipsite"));
  // Every file written again but the script copy, which is kept.
  EXPECT_EQ(differing(before, snapshot(project), true).size(), before.size() - 2);
}

TEST(Manifest, AFolderingAmongTheManifestsIsRefused) {
  Project project;
  prepare(project, 10, kManifestKey);
  // The first row's folder would fall inside export/.snipsite, where site one's manifest would
  // otherwise be kept.
  project.write("CREATE.csv", "bucket,foldering,name\nb1,.snipsite/one,A\nb2,two,B\n");
  const auto result = project.run();
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("Warning: foldering .snipsite/one is refused: its folder " +
                            project.printed("export/.snipsite/one") +
                            " lies inside the folder of manifests " +
                            project.printed("export/.snipsite") + "\n"),
            std::string::npos)
      << result.out;
  // The refusal comes before any page is written: the row is not exported with a mere warning.
  EXPECT_FALSE(project.exists("export/.snipsite/one/article-1.html"));
}

}  // namespace
