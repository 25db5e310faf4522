// Sites exported side by side: each on a thread of its own, with every
// line it prints held and printed whole once the sites before it in
// CREATE.csv have printed theirs, so that standard output reads as if the
// sites had been exported one after another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "database/article_pool.h"
#include "main/run_report.h"
#include "records/article.h"

class ConcurrentSites {
 public:
  using Chunk = std::vector<SnippetArticle>;
  // Exports a site from its chunk and adds what it failed to produce to
  // the report.
  using Export = std::function<void(const Chunk&, RunReport&)>;

  // At most `limit` sites are exported at once. `newChunk` makes an empty
  // chunk with room for a site; the articles of a finished site go back to
  // `pool`.
  ConcurrentSites(size_t limit, std::function<Chunk()> newChunk, ArticlePool& pool);
  // Waits for the sites still being exported, printing nothing more.
  ~ConcurrentSites();
  ConcurrentSites(const ConcurrentSites&) = delete;
  ConcurrentSites& operator=(const ConcurrentSites&) = delete;

  // Begins the next site in CREATE.csv order. What the caller prints for it
  // before close() or start() belongs in the output returned.
  HeldOutput& open();

  // The site opened last is complete without an export (a refused row),
  // with `report`.
  void close(RunReport report);

  // Exports the site opened last on a thread of its own, once fewer than
  // `limit` sites are being exported and none of them writes `folder` (the
  // folder's identity): two sites in one folder never run at the same
  // time. The site takes the chunk's articles; `chunk` is left empty, with
  // room for the next site. Returns false, with the site dropped and the
  // chunk as it was, when a stop was asked for while it waited.
  bool start(const std::string& folder, Chunk& chunk, Export exportSite);

  // Waits for every site begun, prints the lines still held and returns
  // the sites' reports added up in CREATE.csv order. After a stop, the
  // lines are printed up to those of the first site left unfinished.
  RunReport finish();

 private:
  struct Site {
    HeldOutput output;
    RunReport report;
    std::string folder;
    Chunk chunk;
    std::thread thread;
    bool done = false;
  };

  // Runs on the site's own thread, or on the caller's when no thread can
  // be had.
  void run(Site& site, const Export& exportSite);
  // Prints the held lines of every finished site whose turn has come.
  // Called with the lock held.
  void printInTurn();
  void joinEnded();

  const size_t limit_;
  const std::function<Chunk()> newChunk_;
  ArticlePool& pool_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Every site begun and not yet finished by finish(), in CREATE.csv order.
  std::deque<std::unique_ptr<Site>> sites_;
  size_t printed_ = 0;                  // the sites at the front whose lines are out
  bool stopPrinting_ = false;           // an unfinished site has printed its lines
  size_t exporting_ = 0;                // sites whose export has not ended
  std::multiset<std::string> folders_;  // the folders being written
  std::vector<Chunk> spareChunks_;      // emptied, with their room
  std::vector<Site*> ended_;            // sites whose thread is to be joined
};
