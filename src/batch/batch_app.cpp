/*
 * Runs a batch export in two steps. The plan verb works out the export and writes it to a plan
 * file; the run verb reads that file back, checks it against the project and exports one task's
 * share of the rows. Tasks exchange nothing with each other: each derives its own range from the
 * plan's figures and its task number. Settings that must agree across the batch, the split size
 * and the run name, therefore travel in the plan.
 */
#include "batch/batch_app.h"

#include <string>
#include <vector>

#include "base/console.h"
#include "base/folder_identity.h"
#include "base/interrupt.h"
#include "base/project_path.h"
#include "batch/batch_command_line.h"
#include "batch/fingerprint.h"
#include "batch/plan_check.h"
#include "batch/plan_file.h"
#include "batch/planner.h"
#include "batch/task_ranges.h"
#include "exporter/run_mark.h"
#include "main/config.h"
#include "main/direct_mode.h"
#include "main/export_run.h"
#include "main/mappings.h"
#include "main/program_start.h"
#include "main/project_config.h"
#include "main/read_file.h"
#include "main/run_report.h"
#include "main/template_catalogue.h"

namespace {

// A recorded status of 0 would read as success to the caller of the process, so kExitInterrupted
// takes its place.
int stoppedStatus() {
  const int status = interrupt::exitStatus();
  return status != 0 ? status : interrupt::kExitInterrupted;
}

int plan(Config config, const BatchCommandLine& flags) {
  // Taken before the flag can replace it, so that the plan records the configured size too. With
  // 1000 configured and -split-size 500, makePlan sees 500 while configSplitSize stays 1000.
  const int64_t configSplitSize = config.SplitSize;
  // Zero, the flag's default, and negative numbers leave the configured size in force.
  if (flags.splitSize > 0) config.SplitSize = flags.splitSize;
  const std::string output = projectPath({flags.output});
  std::string summary;
  summary.append("Split size  : ").append(std::to_string(config.SplitSize)).append("\n");
  summary.append("Batch size  : ").append(std::to_string(config.Memory.BatchSize)).append("\n");
  summary.append("Create CSV  : ").append(flags.createCsv).append("\n");
  summary.append("Plan        : ").append(output).append("\n");
  summary.append(40, '-').append("\n");
  writeStdout(summary);

  PlanOutcome outcome = makePlan(config, flags.createCsv);
  // Tested before markRun and writePlanFile, so an interrupted planning gets no run mark here and
  // leaves any earlier plan file at this path as it was.
  if (outcome.interrupted) {
    writeStderr("Planning interrupted: no plan was written.\n");
    return stoppedStatus();
  }
  outcome.plan.configSplitSize = configSplitSize;
  // The batch is one run: the plan marks it, and every task gives its
  // manifests the plan's name, so that publishing after any task, or after
  // all of them, finds exactly the batch's finished sites.
  if (keepsManifests(config)) {
    outcome.plan.run = markRun(config);
    if (outcome.plan.run.empty()) {
      fatal(
          "Error: the run could not be marked, so no site it exports could be published; no "
          "plan was written");
    }
  }
  // The run name and configSplitSize must be set by now, since tasks know only what this call
  // writes.
  if (Status written = writePlanFile(output, outcome.plan); !written) {
    fatal("Error writing the plan: " + written.error().message);
  }
  const Plan& plan = outcome.plan;
  // Skipped rows are those of the CSV without a plan row: 10 CSV rows and 8 plan rows print 8 to
  // export and 2 skipped.
  writeStdout(std::string(40, '=') + "\nPlan written to " + output + ": " +
              std::to_string(plan.rows.size()) + " sites to export, " +
              std::to_string(plan.csvRows - plan.rows.size()) + " skipped\n");
  return 0;
}

std::string taskLine(const BatchCommandLine& flags, const TaskRange& range, size_t rows) {
  std::string line = "Task " + std::to_string(flags.task) + " of " + std::to_string(flags.tasks) +
                     " (counted from 0): ";
  // An empty range has no last row for first + count - 1 to name. With first 20 and count 10 the
  // line says rows 20 to 29.
  if (range.count == 0) return line + "no rows\n";
  return line + "rows " + std::to_string(range.first) + " to " +
         std::to_string(range.first + range.count - 1) + " of " + std::to_string(rows) +
         " (counted from 0), " + std::to_string(range.articles) + " articles\n";
}

// Carries out one task of a plan. The plan is checked before anything is exported, and each failed
// check ends the process through fatal, so the code after a check may rely on it.
int runTask(Config config, const BatchCommandLine& flags) {
  const std::string planPath = projectPath({flags.planFile});
  Result<Plan> read = readPlanFile(planPath);
  if (!read) fatal("Error reading plan " + planPath + ": " + read.error().message);
  const Plan& plan = *read;

  // A plan is followed only while it describes the project as it is.
  Result<std::string> csv = readFileContents(projectPath({plan.createCsv}));
  if (!csv) fatal("Error reading CREATE.csv: " + csv.error().message);
  Result<std::vector<PlanDatabase>> databases =
      fingerprintDataFolder(projectPath({config.DataFolder}));
  if (!databases) fatal("Error streaming articles: " + databases.error().message);
  // Needs config as it was loaded: further down SplitSize is overwritten with the plan's own
  // value, and the project's setting would no longer be there to compare.
  if (Status current = checkPlanCurrent(plan, config, *csv, *databases); !current) {
    fatal("Error: the plan " + planPath +
          " no longer matches the project: " + current.error().message + "; make a new plan");
  }
  Result<std::vector<Mapping>> mappings = readCreateCsv(plan.createCsv);
  if (!mappings) fatal("Error reading CREATE.csv: " + mappings.error().message);
  // Plan row i is paired with mapping i below. Equal counts keep that index in bounds as long as
  // the plan has no more rows than csvRows.
  if (mappings->size() != plan.csvRows) {
    fatal("Error reading plan " + planPath + ": it counts " + std::to_string(plan.csvRows) +
          " rows in " + plan.createCsv + ", which has " + std::to_string(mappings->size()));
  }

  // Both vectors run parallel to plan.rows: entry i of each belongs to row i, and taskRange relies
  // on that order.
  std::vector<int64_t> articles;
  std::vector<std::string> folders;
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    articles.push_back(plan.rows[i].articles);
    folders.push_back(folderIdentity(projectPath({config.ExportFolder, (*mappings)[i].Foldering})));
  }
  const TaskRange range = taskRange(articles, folders, flags.task, flags.tasks);

  CommandLine overrides;
  overrides.templateName = flags.templateName;
  overrides.workers = flags.workers;
  applyDirectOverrides(config, overrides, getAvailableTemplates());
  // The plan's size wins over the configured one, so that every task splits as planned even when
  // -split-size chose the size.
  config.SplitSize = plan.splitSize;
  writeStdout(directSummary(config, plan.createCsv) + taskLine(flags, range, plan.csvRows));
  // Has to come before plan.rows[range.first] is read, as an empty range need not point at a row.
  // A batch with more tasks than rows has such tasks, and they end with success.
  if (range.count == 0) return 0;

  // A plan made while the project kept no manifests has no run to give
  // them: its sites could never be told from an older run's.
  if (keepsManifests(config) && plan.run.empty()) {
    fatal("Error: the plan " + planPath +
          " names no run, and config.json now keeps manifests; make a new plan");
  }
  config.Export.Run = plan.run;
  ExportScope scope;
  scope.firstMapping = range.first;
  scope.mappingCount = range.count;
  // Lets the export start at the database and id the plan holds for the task's first row, instead
  // of finding that place by going through the earlier rows.
  scope.start = StreamStart{plan.rows[range.first].database, plan.rows[range.first].firstId};
  // Stays false even for -tasks 1, where the single task covers the whole plan.
  scope.wholeRun = false;
  return finishRun(runExport(config, plan.createCsv, scope));
}

}  // namespace

int runBatch(int argc, char** argv) {
  const std::vector<std::string> args = startProgram(argc, argv);
  const BatchCommandLineOutcome commandLine = parseBatchCommandLine(args);
  // Help and usage errors return before loadProjectConfig, so neither depends on the project's
  // configuration being readable.
  if (commandLine.kind == BatchCommandLineOutcome::Kind::Help) {
    writeStderr(commandLine.stderrText);
    return 0;
  }
  if (commandLine.kind == BatchCommandLineOutcome::Kind::Error) {
    writeStderr(commandLine.stderrText);
    return 2;
  }
  const BatchCommandLine& flags = commandLine.values;
  Config config = loadProjectConfig();
  if (flags.verb == BatchCommandLine::Verb::Plan) return plan(config, flags);
  return runTask(config, flags);
}
