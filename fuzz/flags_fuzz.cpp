// The command line: NUL bytes separate the arguments. Parsing never ends the
// process; it yields values, help or an error with the usage text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "main/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> argv{"snipsite"};
  size_t start = 0;
  while (true) {
    size_t end = input.find('\0', start);
    argv.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  CommandLineOutcome outcome = parseCommandLine(argv);
  switch (outcome.kind) {
    case CommandLineOutcome::Kind::Run:
      if (!outcome.stderrText.empty()) std::abort();
      break;
    case CommandLineOutcome::Kind::Help:
      if (!outcome.stderrText.starts_with("Usage of snipsite:\n")) std::abort();
      break;
    case CommandLineOutcome::Kind::Error:
      if (outcome.stderrText.find("\nUsage of snipsite:\n") == std::string::npos) std::abort();
      break;
  }
  return 0;
}
