#include "main/app.h"

#include <exception>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/interrupt.h"
#include "base/project_path.h"
#include "main/command_line.h"
#include "main/config.h"
#include "main/direct_mode.h"
#include "main/export_run.h"
#include "main/interactive.h"
#include "main/project_config.h"
#include "main/project_root.h"
#include "main/run_report.h"
#include "main/template_catalogue.h"

namespace {

std::string catalogueListing(const std::vector<std::string>& templates) {
  std::string text;
  for (size_t i = 0; i < templates.size(); ++i) {
    text.append(std::to_string(i + 1)).append("|").append(templates[i]).append("\n");
  }
  return text;
}

}  // namespace

int runSnipsite(int argc, char** argv) {
  // From here on, Ctrl-C and SIGTERM stop the run between two files.
  interrupt::installHandlers();
  // An exception nothing caught ends the process with a fatal line and
  // status 1, never with the system's abort status (3 on Windows, which
  // would read as a run that completed with something missing).
  std::set_terminate(
      [] { fatal("Error: the export failed unexpectedly: an error was not handled"); });
  // The root is fixed before anything else, and never changes afterwards.
  setProjectRoot(findProjectRoot(runningProgramPath(), currentWorkingFolder()));

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  const CommandLineOutcome commandLine = parseCommandLine(args);
  if (commandLine.kind == CommandLineOutcome::Kind::Help) {
    writeStderr(commandLine.stderrText);
    return 0;
  }
  if (commandLine.kind == CommandLineOutcome::Kind::Error) {
    writeStderr(commandLine.stderrText);
    return 2;
  }
  const CommandLine& flags = commandLine.values;

  Config config = loadProjectConfig();
  const std::vector<std::string> templates = getAvailableTemplates();

  if (flags.listTemplates) {
    writeStdout(catalogueListing(templates));
    return 0;
  }
  if (flags.interactive) {
    const std::string defaultTemplate = config.Template.empty() ? "modern" : config.Template;
    return finishRun(runInteractive(config, templates, defaultTemplate, flags.createCsv));
  }
  applyDirectOverrides(config, flags, templates);
  writeStdout(directSummary(config, flags.createCsv));
  // A run that completed but failed to produce something says so in its
  // exit status; the -template warning above is not such a failure.
  return finishRun(runExport(config, flags.createCsv));
}
