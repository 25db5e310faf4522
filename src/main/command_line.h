// The program's six flags.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct CommandLine {
  int64_t splitSize = 0;
  std::string templateName;
  std::string createCsv = "CREATE.csv";
  int64_t workers = 0;
  bool interactive = false;
  bool listTemplates = false;
};

struct CommandLineOutcome {
  enum class Kind { Run, Help, Error } kind = Kind::Run;
  CommandLine values;
  // For Help and Error: everything to print on standard error (the message
  // line, if any, and the usage text). The exit status is 0 for Help and 2
  // for Error.
  std::string stderrText;
};

// argv[0] names the program in the usage text; it may be absent.
CommandLineOutcome parseCommandLine(std::span<const std::string> argv);
