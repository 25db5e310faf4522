// What a completed export run failed to produce, and how the process tells
// it: a short summary on standard error and exit status 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunReport {
  int64_t pagesFailed = 0;         // article pages not written, or not whole
  int64_t otherFilesFailed = 0;    // index pages, sitemaps, robots.txt, scripts
  int64_t sitesFailed = 0;         // sites with any failure, refused ones included
  int64_t sitesRefused = 0;        // sites whose folder lay outside the export folder
  int64_t sitesSharingFolder = 0;  // sites written into an earlier site's folder

  // A run stopped by SIGINT or SIGTERM: the sites it left unfinished, in
  // CREATE.csv order, and how many it finished before.
  bool interrupted = false;
  std::vector<std::string> unfinishedSites;
  int64_t sitesFinished = 0;

  bool clean() const { return sitesFailed == 0 && !interrupted; }

  // Adds the report of a later part of the run (sites exported side by
  // side each have their own): every counter, with the later sites last.
  RunReport& operator+=(const RunReport& later) {
    pagesFailed += later.pagesFailed;
    otherFilesFailed += later.otherFilesFailed;
    sitesFailed += later.sitesFailed;
    sitesRefused += later.sitesRefused;
    sitesSharingFolder += later.sitesSharingFolder;
    interrupted = interrupted || later.interrupted;
    unfinishedSites.insert(unfinishedSites.end(), later.unfinishedSites.begin(),
                           later.unfinishedSites.end());
    sitesFinished += later.sitesFinished;
    return *this;
  }
};

// The exit status of a run that completed: 0 when clean, else 3.
inline constexpr int kExitCompletedWithFailures = 3;

// The summary line for standard error, or "" for a clean run.
std::string failureSummary(const RunReport& report);

// The line for standard error of an interrupted run.
std::string interruptionSummary(const RunReport& report);

// Prints the summary, if any, and returns the exit status: that of the
// stop for an interrupted run.
int finishRun(const RunReport& report);
