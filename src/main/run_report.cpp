/*
 * Turns a run's counters into one line of English and an exit status. The two summary functions
 * only build text; finishRun chooses between them and writes the result. It tests for interruption
 * before anything else, so failures counted in an interrupted run do not get a line of their own.
 * A clean run prints nothing and returns 0.
 */
#include "main/run_report.h"

#include "base/console.h"
#include "base/interrupt.h"

namespace {

// Only 1 takes the singular, so zero gives "0 pages".
std::string counted(int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string failureSummary(const RunReport& report) {
  if (report.clean()) return "";
  std::string line = "Export incomplete: ";
  line.append(counted(report.pagesFailed, "page", "pages"));
  line.append(" and ").append(counted(report.otherFilesFailed, "other file", "other files"));
  line.append(" failed in ").append(counted(report.sitesFailed, "site", "sites"));
  // Refused sites are already part of the failed ones above: this is a detail, not an addition.
  if (report.sitesRefused > 0) {
    line.append(" (").append(counted(report.sitesRefused, "site was", "sites were"));
    line.append(" refused)");
  }
  if (report.sitesSharingFolder > 0) {
    line.append(" (").append(counted(report.sitesSharingFolder, "site", "sites"));
    line.append(report.sitesSharingFolder == 1 ? " shares" : " share");
    line.append(" an earlier site's folder)");
  }
  line.append("; the warnings above say which.\n");
  return line;
}

std::string interruptionSummary(const RunReport& report) {
  const std::vector<std::string>& sites = report.unfinishedSites;
  if (sites.empty()) {
    if (report.sitesFinished == 0) {
      return "Export interrupted: no site was begun; run again to complete it.\n";
    }
    return "Export interrupted between two sites: no site is incomplete; run again to complete "
           "the export.\n";
  }
  std::string line = sites.size() == 1 ? "Export interrupted: site " : "Export interrupted: sites ";
  for (size_t i = 0; i < sites.size(); ++i) {
    // Three sites read "a, b and c", two read "a and b".
    if (i > 0) line.append(i + 1 == sites.size() ? " and " : ", ");
    line.append(sites[i]);
  }
  line.append(sites.size() == 1 ? " is incomplete; run again to complete it.\n"
                                : " are incomplete; run again to complete them.\n");
  return line;
}

int finishRun(const RunReport& report) {
  if (report.interrupted) {
    writeStderr(interruptionSummary(report));
    const int status = interrupt::exitStatus();
    // A status of 0 would pass an incomplete run off as a success, so the fixed one replaces it.
    return status != 0 ? status : interrupt::kExitInterrupted;
  }
  if (report.clean()) return 0;
  writeStderr(failureSummary(report));
  return kExitCompletedWithFailures;
}
