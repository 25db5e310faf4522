#include "main/program_start.h"

#include <exception>

#include "base/console.h"
#include "base/interrupt.h"
#include "base/project_path.h"
#include "main/project_root.h"

std::vector<std::string> startProgram(int argc, char** argv) {
  interrupt::installHandlers();
  // Never the system's abort status, which is 3 on Windows and would read
  // as a run that completed with something missing.
  std::set_terminate(
      [] { fatal("Error: the export failed unexpectedly: an error was not handled"); });
  setProjectRoot(findProjectRoot(runningProgramPath(), currentWorkingFolder()));

  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}
