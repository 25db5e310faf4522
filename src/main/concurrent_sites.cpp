#include "main/concurrent_sites.h"

#include <utility>

#include "base/interrupt.h"
#include "base/platform.h"
#include "base/thread_start.h"

ConcurrentSites::ConcurrentSites(size_t limit, std::function<Chunk()> newChunk, ArticlePool& pool)
    : limit_(limit < 1 ? 1 : limit), newChunk_(std::move(newChunk)), pool_(pool) {}

ConcurrentSites::~ConcurrentSites() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return exporting_ == 0; });
  for (const std::unique_ptr<Site>& site : sites_) {
    if (site->thread.joinable()) site->thread.join();
  }
}

HeldOutput& ConcurrentSites::open() {
  std::lock_guard lock(mutex_);
  sites_.push_back(std::make_unique<Site>());
  return sites_.back()->output;
}

void ConcurrentSites::close(RunReport report) {
  std::lock_guard lock(mutex_);
  Site& site = *sites_.back();
  site.report = std::move(report);
  site.done = true;
  printInTurn();
}

bool ConcurrentSites::start(const std::string& folder, Chunk& chunk, Export exportSite) {
  Site* site = nullptr;
  Chunk room;
  {
    std::unique_lock lock(mutex_);
    site = sites_.back().get();
    changed_.wait(lock, [&] { return exporting_ < limit_ && !folders_.contains(folder); });
    // Exported one after another, the site would not have been begun.
    if (interrupt::requested()) {
      sites_.pop_back();
      return false;
    }
    ++exporting_;
    folders_.insert(folder);
    site->folder = folder;
    if (!spareChunks_.empty()) {
      room = std::move(spareChunks_.back());
      spareChunks_.pop_back();
    }
  }
  joinEnded();
  // Up to `limit` chunks are being exported and one is being collected:
  // each has its room reserved once and is used again from then on.
  if (room.capacity() == 0) room = newChunk_();
  site->chunk.swap(chunk);
  chunk = std::move(room);

  auto body = [this, site, exportSite = std::move(exportSite)] { run(*site, exportSite); };
  // No thread to be had: the site is exported here, before the run reads
  // on, as when sites are exported one after another.
  Result<std::thread> thread = startThread("site", body);
  if (thread) {
    site->thread = std::move(*thread);
  } else {
    body();
  }
  return true;
}

void ConcurrentSites::run(Site& site, const Export& exportSite) {
  {
    HoldStdout hold(&site.output);
    exportSite(site.chunk, site.report);
  }
  // The articles go back to the stream to be filled again, and what the
  // site's export left free goes back to the system.
  pool_.giveBack(site.chunk);
  platform::releaseFreeMemory();
  std::lock_guard lock(mutex_);
  spareChunks_.push_back(std::move(site.chunk));
  folders_.erase(folders_.find(site.folder));
  --exporting_;
  site.done = true;
  ended_.push_back(&site);
  printInTurn();
  changed_.notify_all();
}

void ConcurrentSites::printInTurn() {
  while (!stopPrinting_ && printed_ < sites_.size() && sites_[printed_]->done) {
    Site& site = *sites_[printed_++];
    const std::string text = site.output.take();
    if (!text.empty()) writeStdout(text);
    // The sites after one that a stop left unfinished keep their lines,
    // as they would never have begun had they been exported in turn.
    if (site.report.interrupted) stopPrinting_ = true;
  }
}

void ConcurrentSites::joinEnded() {
  std::vector<Site*> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(ended_);
  }
  for (Site* site : ended) {
    if (site->thread.joinable()) site->thread.join();
  }
}

RunReport ConcurrentSites::finish() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return exporting_ == 0; });
  }
  joinEnded();
  std::lock_guard lock(mutex_);
  printInTurn();
  RunReport report;
  for (const std::unique_ptr<Site>& site : sites_) report += site->report;
  sites_.clear();
  printed_ = 0;
  return report;
}
