#include "main/run_report.h"

#include "base/console.h"

namespace {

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
  if (report.sitesRefused > 0) {
    line.append(" (").append(counted(report.sitesRefused, "site was", "sites were"));
    line.append(" refused)");
  }
  line.append("; the warnings above say which.\n");
  return line;
}

int finishRun(const RunReport& report) {
  if (report.clean()) return 0;
  writeStderr(failureSummary(report));
  return kExitCompletedWithFailures;
}
