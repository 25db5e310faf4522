/*
 * Turns the argument list into a verb with its flag values, or into text for standard error. The
 * verb decides which flags are registered; FlagSet then writes the parsed values straight into the
 * outcome's fields, and the checks after it cover required flags and ranges. The same two
 * functions register flags for parsing and for the usage text, so the two can't drift apart.
 */
#include "batch/batch_command_line.h"

#include "main/flags.h"

namespace {

// Stands for a -task the command line did not give.
constexpr int64_t kNoTask = INT64_MIN;

void addPlanFlags(FlagSet& flags, BatchCommandLine& values) {
  flags.addString("create-csv", &values.createCsv, "Path to CREATE.csv");
  flags.addInt("split-size", &values.splitSize, "Split size (articles per subfolder)");
  flags.addString("o", &values.output, "The plan file to write");
}

void addRunFlags(FlagSet& flags, BatchCommandLine& values) {
  flags.addString("plan", &values.planFile, "The plan file to run a task of");
  flags.addInt("task", &values.task, "This task's index, from 0 to tasks-1");
  flags.addInt("tasks", &values.tasks, "The number of tasks the plan is cut into");
  flags.addString("template", &values.templateName, "Template name");
  flags.addInt("workers", &values.workers, "Number of parallel workers");
}

std::string usage(const std::string& program) {
  // Only gives the flags fields to bind to; nothing is parsed into it.
  BatchCommandLine unused;
  FlagSet plan;
  addPlanFlags(plan, unused);
  FlagSet run;
  addRunFlags(run, unused);
  return "Usage of " + program + ":\n  " + program +
         " plan [-create-csv FILE] [-split-size N] -o PLAN\n  " + program +
         " run -plan PLAN -task K -tasks N [-template NAME] [-workers N]\n" +
         plan.usage(program + " plan") + run.usage(program + " run");
}

BatchCommandLineOutcome error(const std::string& message, const std::string& program) {
  BatchCommandLineOutcome outcome;
  outcome.kind = BatchCommandLineOutcome::Kind::Error;
  outcome.stderrText = message + "\n" + usage(program);
  return outcome;
}

}  // namespace

BatchCommandLineOutcome parseBatchCommandLine(std::span<const std::string> argv) {
  const std::string program = argv.empty() ? "" : argv[0];
  // subspan(1) on an empty span is undefined, so an empty argv is passed on as it is and fails the
  // next check.
  std::span<const std::string> args = argv.empty() ? argv : argv.subspan(1);
  if (args.empty()) return error("a verb is needed: plan or run", program);
  const std::string& verb = args[0];
  if (verb == "-h" || verb == "-help" || verb == "--h" || verb == "--help") {
    BatchCommandLineOutcome outcome;
    outcome.kind = BatchCommandLineOutcome::Kind::Help;
    outcome.stderrText = usage(program);
    return outcome;
  }

  // The flags keep pointers to fields of this object, so it must stay in place until parse has
  // run.
  BatchCommandLineOutcome outcome;
  BatchCommandLine& values = outcome.values;
  FlagSet flags;
  if (verb == "plan") {
    values.verb = BatchCommandLine::Verb::Plan;
    addPlanFlags(flags, values);
  } else if (verb == "run") {
    values.verb = BatchCommandLine::Verb::Run;
    addRunFlags(flags, values);
    values.task = kNoTask;  // after adding, so that the usage shows no default
  } else {
    return error("unknown verb " + verb + ": plan or run", program);
  }

  const FlagSet::Result result = flags.parse(args.subspan(1));
  if (result.outcome == FlagSet::Outcome::Help) {
    outcome.kind = BatchCommandLineOutcome::Kind::Help;
    outcome.stderrText = usage(program);
    return outcome;
  }
  if (result.outcome == FlagSet::Outcome::Error) return error(result.error, program);

  // The split size isn't checked here; the plan step ignores values below 1.
  if (values.verb == BatchCommandLine::Verb::Plan) {
    if (values.output.empty()) return error("flag -o is required: the plan file to write", program);
    return outcome;
  }
  if (values.planFile.empty()) return error("flag -plan is required", program);
  // Comes before the task checks, which use tasks - 1 as the upper bound. A missing -tasks keeps
  // its default and is reported here as "got 0".
  if (values.tasks < 1) {
    return error("flag -tasks must be at least 1 (got " + std::to_string(values.tasks) + ")",
                 program);
  }
  // Must precede the range check: kNoTask is negative too, and would be printed there as a huge
  // negative task number.
  if (values.task == kNoTask) return error("flag -task is required", program);
  // With -tasks 4 the tasks 0 to 3 pass, and -task 4 is answered with "task 4 is outside 0..3".
  if (values.task < 0 || values.task >= values.tasks) {
    return error("task " + std::to_string(values.task) + " is outside 0.." +
                     std::to_string(values.tasks - 1),
                 program);
  }
  return outcome;
}
