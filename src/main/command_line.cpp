/*
 * Turns the argument list into a run, help or error outcome, leaving printing and exit status to
 * the caller. Each flag is registered with a pointer into the outcome's values, through which
 * parsing hands back its results.
 */
#include "main/command_line.h"

#include "main/flags.h"

CommandLineOutcome parseCommandLine(std::span<const std::string> argv) {
  CommandLineOutcome outcome;
  CommandLine& values = outcome.values;
  FlagSet flags;
  flags.addInt("split-size", &values.splitSize, "Split size (articles per subfolder)");
  flags.addString("template", &values.templateName, "Template name");
  flags.addString("create-csv", &values.createCsv, "Path to CREATE.csv");
  flags.addInt("workers", &values.workers, "Number of parallel workers");
  flags.addBool("interactive", &values.interactive, "Interactive mode with prompts");
  flags.addBool("list-templates", &values.listTemplates, "List available templates and exit");

  const std::string programName = argv.empty() ? "" : argv[0];
  // Calling subspan(1) on an empty span is undefined, so an empty argv is passed unchanged;
  // otherwise "prog -workers 4" is parsed as "-workers 4".
  const FlagSet::Result result = flags.parse(argv.empty() ? argv : argv.subspan(1));
  switch (result.outcome) {
    case FlagSet::Outcome::Parsed:
      outcome.kind = CommandLineOutcome::Kind::Run;
      break;
    case FlagSet::Outcome::Help:
      outcome.kind = CommandLineOutcome::Kind::Help;
      outcome.stderrText = flags.usage(programName);
      break;
    case FlagSet::Outcome::Error:
      outcome.kind = CommandLineOutcome::Kind::Error;
      outcome.stderrText = result.error + "\n" + flags.usage(programName);
      break;
  }
  return outcome;
}
