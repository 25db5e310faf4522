// What a run failed to produce, counted where each failure is reported, so
// that a run can end with a status that tells. Process-wide, like the
// console the warnings go to; safe to use from any thread.
#pragma once

#include <cstdint>

enum class Failure {
  kPage,         // an article page that was not written, or not whole
  kOtherFile,    // the index, a sitemap, robots.txt or a script copy
  kSiteProblem,  // a warning about a site that names no file of its own
};

void countFailure(Failure what);

struct FailureCounts {
  int64_t pages = 0;
  int64_t otherFiles = 0;
  int64_t all = 0;  // every failure counted, of any kind
};

FailureCounts failureCounts();
