/*
 * Holds a question-and-answer dialogue that settles three config values, then starts the export.
 * One LineReader serves all the prompts, so answers typed ahead reach the later questions. An
 * empty answer accepts what is offered, and a failed read also yields an empty one; that is why a
 * stop request is checked after each prompt, before the dialogue moves on.
 */
#include "main/interactive.h"

#include "base/console.h"
#include "base/interrupt.h"
#include "main/export_run.h"
#include "main/lower_case.h"
#include "main/number_syntax.h"
#include "text/text.h"

namespace {

constexpr int64_t kDefaultSplitSize = 5000;
constexpr std::string_view kTitle = "snipsite - static site exporter for snippet articles";

std::string ask(std::string_view prompt, LineReader& answers) {
  writeStdout(prompt);
  return std::string(trimWhiteSpace(answers.readLine()));
}

// A positive number in the answer, else the default (when the configured
// value is below 1) or the configured value.
void settleCount(int64_t& setting, int64_t fallback, const std::string& answer) {
  // With a setting of 0 and a fallback of 5000, "12" gives 12, while "", "abc" and "-3" give 5000.
  // With a setting of 200, those three leave 200.
  std::optional<int64_t> number = parseDecimalInteger(answer);
  if (number && *number > 0) {
    setting = *number;
  } else if (setting < 1) {
    setting = fallback;
  }
}

// A position in the list wins over a name: with three templates, "2" picks templates[1], while "7"
// is looked up as a name and, if no template is called that, gives the default.
std::string chooseTemplate(const std::vector<std::string>& templates,
                           const std::string& defaultTemplate, const std::string& answer) {
  if (answer.empty()) return defaultTemplate;
  std::optional<int64_t> number = parseDecimalInteger(answer);
  // The lower bound keeps an answer of 0 from becoming index -1.
  if (number && *number >= 1 && static_cast<uint64_t>(*number) <= templates.size()) {
    return templates[static_cast<size_t>(*number - 1)];
  }
  for (const std::string& name : templates) {
    if (name == answer) return name;
  }
  return defaultTemplate;
}

std::string catalogueLines(const std::vector<std::string>& templates,
                           const std::string& defaultTemplate) {
  std::string text;
  for (size_t i = 0; i < templates.size(); ++i) {
    std::string number = std::to_string(i + 1);
    // Pads to two columns so that 9 and 10 line up. The size test also keeps the unsigned
    // subtraction from wrapping for numbers of three digits.
    if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
    text.append("  ").append(number).append(". ").append(templates[i]);
    if (templates[i] == defaultTemplate) text.append(" (current)");
    text.push_back('\n');
  }
  return text;
}

}  // namespace

// Each setting is stored as soon as it is answered, so a later cancellation or stop leaves the
// earlier answers in config.
bool askExportSettings(Config& config, const std::vector<std::string>& templates,
                       const std::string& defaultTemplate, LineReader& answers) {
  const std::string rule(40, '=');
  writeStdout(rule + "\n   " + std::string(kTitle) + "\n" + rule + "\n\n");

  // Mirrors the choice in settleCount, so the number shown in brackets is the one an empty answer
  // produces.
  const int64_t defaultSplit = config.SplitSize >= 1 ? config.SplitSize : kDefaultSplitSize;
  settleCount(config.SplitSize, defaultSplit,
              ask("Split size [" + std::to_string(defaultSplit) + "]: ", answers));
  // A stop at a prompt ends the dialogue at once.
  if (interrupt::requested()) return false;

  writeStdout("\nAvailable templates:\n" + catalogueLines(templates, defaultTemplate) + "\n");
  const std::string templateAnswer = ask("Template number [1-" + std::to_string(templates.size()) +
                                             "] (default: " + defaultTemplate + "): ",
                                         answers);
  config.Template = chooseTemplate(templates, defaultTemplate, templateAnswer);
  // A stop at a prompt ends the dialogue at once.
  if (interrupt::requested()) return false;

  const int64_t defaultWorkers = config.WorkerCount >= 1 ? config.WorkerCount : 1;
  writeStdout("\n");
  settleCount(config.WorkerCount, defaultWorkers,
              ask("Workers [" + std::to_string(defaultWorkers) + "]: ", answers));
  // A stop at a prompt ends the dialogue at once.
  if (interrupt::requested()) return false;

  writeStdout("\nSplit size : " + std::to_string(config.SplitSize) + "\nTemplate   : " +
              config.Template + "\nWorkers    : " + std::to_string(config.WorkerCount) + "\n\n");

  const std::string confirmation = toLowerCase(ask("Proceed with export? [Y/n]: ", answers));
  if (interrupt::requested()) return false;
  // Only a lone "n" in either case declines; any other answer, the empty one included, goes ahead.
  if (trimWhiteSpace(confirmation) == "n") {
    writeStdout("Export cancelled.\n");
    return false;
  }
  return true;
}

RunReport runInteractive(Config& config, const std::vector<std::string>& templates,
                         const std::string& defaultTemplate, const std::string& createCsv) {
  LineReader answers(0);  // standard input
  if (!askExportSettings(config, templates, defaultTemplate, answers)) {
    RunReport report;
    // The dialogue returns false both for a typed "n" and for a stop; this flag tells the caller
    // which it was.
    report.interrupted = interrupt::requested();
    return report;
  }
  writeStdout("\nStarting export...\n\n");
  return runExport(config, createCsv);
}
