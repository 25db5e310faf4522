// What a completed export run failed to produce, and how the process tells
// it: a short summary on standard error and exit status 3.
#pragma once

#include <cstdint>
#include <string>

struct RunReport {
  int64_t pagesFailed = 0;       // article pages not written, or not whole
  int64_t otherFilesFailed = 0;  // index pages, sitemaps, robots.txt, scripts
  int64_t sitesFailed = 0;       // sites with any failure, refused ones included
  int64_t sitesRefused = 0;      // sites whose folder lay outside the export folder

  bool clean() const { return sitesFailed == 0; }
};

// The exit status of a run that completed: 0 when clean, else 3.
inline constexpr int kExitCompletedWithFailures = 3;

// The summary line for standard error, or "" for a clean run.
std::string failureSummary(const RunReport& report);

// Prints the summary, if any, and returns the exit status.
int finishRun(const RunReport& report);
