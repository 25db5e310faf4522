// The companion's command line: a verb, then that verb's flags, written as
// the exporter's are.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct BatchCommandLine {
  enum class Verb { Plan, Run } verb = Verb::Plan;
  // plan
  std::string createCsv = "CREATE.csv";
  int64_t splitSize = 0;
  std::string output;
  // run
  std::string planFile;
  int64_t task = 0;
  int64_t tasks = 0;
  std::string templateName;
  int64_t workers = 0;
};

struct BatchCommandLineOutcome {
  enum class Kind { Run, Help, Error } kind = Kind::Run;
  BatchCommandLine values;
  // For Help and Error: everything to print on standard error. The exit
  // status is 0 for Help and 2 for Error.
  std::string stderrText;
};

// argv[0] names the program in the usage text; it may be absent.
BatchCommandLineOutcome parseBatchCommandLine(std::span<const std::string> argv);
