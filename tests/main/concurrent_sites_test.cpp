#include "main/concurrent_sites.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "base/seams.h"
#include "base/thread_start.h"

namespace {

using Chunk = ConcurrentSites::Chunk;

Chunk chunkOf(size_t articles) {
  Chunk chunk;
  chunk.reserve(8);
  for (size_t i = 0; i < articles; ++i) {
    chunk.emplace_back();
    chunk.back().ID = static_cast<int64_t>(i);
  }
  return chunk;
}

Chunk newChunk() {
  Chunk chunk;
  chunk.reserve(8);
  return chunk;
}

// Opens the next site and prints its first line into the site's output.
void openWithLine(ConcurrentSites& sites, const std::string& line) {
  HoldStdout hold(&sites.open());
  writeStdout(line);
}

// What the test thread prints, and therefore what the sites print when
// their turn comes: their threads hold their output where the test
// thread's goes.
class ConcurrentSitesTest : public ::testing::Test {
 protected:
  HeldOutput printed_;
  HoldStdout hold_{&printed_};
  ArticlePool pool_{100};
};

TEST_F(ConcurrentSitesTest, EachSitesLinesComeOutWholeInRowOrderWhicheverEndsFirst) {
  ConcurrentSites sites(3, newChunk, pool_);
  std::vector<std::promise<void>> go(3);
  std::vector<std::promise<void>> ended(3);
  for (size_t i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    openWithLine(sites, "[" + n + "] opened\n");
    Chunk chunk = chunkOf(i + 1);
    sites.start("folder-" + n, chunk,
                [&, i, n, wait = go[i].get_future().share()](const Chunk& articles, RunReport&) {
                  writeStdout("site " + n + " has " + std::to_string(articles.size()) + "\n");
                  wait.wait();
                  // A thread the site starts prints into the site's lines too.
                  Result<std::thread> worker =
                      startThread("worker", [n] { writeStdout("worker of site " + n + "\n"); });
                  ASSERT_TRUE(worker);
                  worker->join();
                  writeStdout("site " + n + " done\n");
                  ended[i].set_value();
                });
    // The site took the articles and left room for the next chunk.
    EXPECT_TRUE(chunk.empty());
    EXPECT_GE(chunk.capacity(), 8u);
  }
  // A refused row needs no export but keeps its place.
  openWithLine(sites, "[3] refused\n");
  RunReport refused;
  refused.sitesRefused = 1;
  refused.sitesFailed = 1;
  refused.sitesFinished = 1;
  sites.close(refused);

  go[2].set_value();
  go[1].set_value();
  ended[2].get_future().wait();
  ended[1].get_future().wait();
  // The later sites are done, but the first is not: nothing is out.
  EXPECT_EQ(printed_.take(), "");
  go[0].set_value();

  const RunReport report = sites.finish();
  EXPECT_EQ(printed_.take(),
            "[0] opened\nsite 0 has 1\nworker of site 0\nsite 0 done\n"
            "[1] opened\nsite 1 has 2\nworker of site 1\nsite 1 done\n"
            "[2] opened\nsite 2 has 3\nworker of site 2\nsite 2 done\n"
            "[3] refused\n");
  EXPECT_EQ(report.sitesRefused, 1);
  EXPECT_EQ(report.sitesFinished, 1);
  // Every article went back to the stream.
  EXPECT_EQ(pool_.size(), 6u);
}

TEST_F(ConcurrentSitesTest, NeverMoreThanTheLimitAtOnceAndNeverTwoSitesInOneFolder) {
  const std::vector<std::string> folders = {"a", "b", "a", "c", "a", "a", "d", "b"};
  ConcurrentSites sites(2, newChunk, pool_);
  std::mutex mutex;
  std::map<std::string, int> writing;
  int exporting = 0;
  int mostExporting = 0;
  int mostInOneFolder = 0;
  // The first two sites end only once both have begun: two at once is
  // what the limit allows.
  std::promise<void> firstBegun;
  std::promise<void> secondBegun;
  std::atomic<bool> firstTwoMet{true};
  const auto waitFor = [&](std::promise<void>& begun) {
    if (begun.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      firstTwoMet = false;
    }
  };
  for (size_t i = 0; i < folders.size(); ++i) {
    openWithLine(sites, "");
    Chunk chunk = chunkOf(1);
    sites.start(folders[i], chunk, [&, i, folder = folders[i]](const Chunk&, RunReport& report) {
      {
        std::lock_guard lock(mutex);
        mostExporting = std::max(mostExporting, ++exporting);
        mostInOneFolder = std::max(mostInOneFolder, ++writing[folder]);
      }
      if (i == 0) {
        firstBegun.set_value();
        waitFor(secondBegun);
      } else if (i == 1) {
        secondBegun.set_value();
        waitFor(firstBegun);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::lock_guard lock(mutex);
      --exporting;
      --writing[folder];
      ++report.sitesFinished;
    });
  }
  const RunReport report = sites.finish();
  EXPECT_TRUE(firstTwoMet);
  EXPECT_EQ(mostExporting, 2);
  EXPECT_EQ(mostInOneFolder, 1);
  EXPECT_EQ(report.sitesFinished, static_cast<int64_t>(folders.size()));
}

TEST_F(ConcurrentSitesTest, AfterAStopTheLinesEndWithThoseOfTheFirstUnfinishedSite) {
  ConcurrentSites sites(3, newChunk, pool_);
  std::promise<void> firstDone;
  std::promise<void> secondStopped;
  const std::vector<std::string> names = {"one", "two", "three"};
  for (size_t i = 0; i < names.size(); ++i) {
    openWithLine(sites, "[" + names[i] + "]\n");
    Chunk chunk = chunkOf(1);
    sites.start(names[i], chunk, [&, i](const Chunk&, RunReport& report) {
      writeStdout(names[i] + " begun\n");
      // The second site is stopped after the first finished; the third
      // finishes after the second was stopped.
      if (i == 1) firstDone.get_future().wait();
      if (i == 2) secondStopped.get_future().wait();
      if (i == 1) {
        report.interrupted = true;
        report.unfinishedSites.push_back(names[i]);
      } else {
        ++report.sitesFinished;
      }
      if (i == 0) firstDone.set_value();
      if (i == 1) secondStopped.set_value();
    });
  }
  const RunReport report = sites.finish();
  EXPECT_EQ(printed_.take(), "[one]\none begun\n[two]\ntwo begun\n");
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.unfinishedSites, std::vector<std::string>{"two"});
  EXPECT_EQ(report.sitesFinished, 2);
}

TEST_F(ConcurrentSitesTest, WithoutAThreadASiteIsExportedOnTheCallersThreadInItsTurn) {
  seams::setThreadStartHook([](std::string_view kind) { return kind == "site"; });
  ConcurrentSites sites(4, newChunk, pool_);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread::id> exportedOn;
  for (const char* name : {"one", "two"}) {
    openWithLine(sites, std::string("[") + name + "]\n");
    Chunk chunk = chunkOf(2);
    sites.start(name, chunk, [&, name](const Chunk& articles, RunReport&) {
      exportedOn.push_back(std::this_thread::get_id());
      writeStdout(std::string(name) + " has " + std::to_string(articles.size()) + "\n");
    });
  }
  const RunReport report = sites.finish();
  seams::setThreadStartHook(nullptr);
  EXPECT_EQ(exportedOn, (std::vector<std::thread::id>{caller, caller}));
  EXPECT_EQ(printed_.take(), "[one]\none has 2\n[two]\ntwo has 2\n");
  EXPECT_FALSE(report.interrupted);
}

}  // namespace
