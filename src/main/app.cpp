/*
 * Takes one invocation from raw arguments to exit status. The command line is parsed before the
 * project configuration is loaded, so help and flag errors return without it. Listing templates
 * takes precedence over interactive mode, and direct mode is what remains.
 */
#include "main/app.h"

#include <string>
#include <vector>

#include "base/console.h"
#include "main/command_line.h"
#include "main/config.h"
#include "main/direct_mode.h"
#include "main/export_run.h"
#include "main/interactive.h"
#include "main/program_start.h"
#include "main/project_config.h"
#include "main/run_report.h"
#include "main/template_catalogue.h"

namespace {

std::string catalogueListing(const std::vector<std::string>& templates) {
  std::string text;
  for (size_t i = 0; i < templates.size(); ++i) {
    // Positions count from 1: templates "a" and "b" give the lines "1|a" and "2|b", and an empty
    // list gives an empty text.
    text.append(std::to_string(i + 1)).append("|").append(templates[i]).append("\n");
  }
  return text;
}

}  // namespace

int runSnipsite(int argc, char** argv) {
  const std::vector<std::string> args = startProgram(argc, argv);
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
  // Must come before the next two calls: the summary and the export receive only the config and
  // the CSV path, not the other flags.
  applyDirectOverrides(config, flags, templates);
  writeStdout(directSummary(config, flags.createCsv));
  // A run that completed but failed to produce something says so in its
  // exit status; the -template warning above is not such a failure.
  return finishRun(runExport(config, flags.createCsv));
}
