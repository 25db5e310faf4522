/*
 * Settles the settings of a direct run by laying command-line flags over the decoded config in
 * place, then renders them as text; the summary shows the effective values only if it is built
 * after the overrides are applied.
 */
#include "main/direct_mode.h"

#include "base/console.h"
#include "base/platform.h"
#include "base/project_path.h"
#include "main/number_syntax.h"

namespace {

std::string resolveTemplateName(const std::string& value,
                                const std::vector<std::string>& catalogue) {
  std::optional<int64_t> number = parseDecimalInteger(value);
  // The range check comes before the cast and the index. With three entries "2" gives
  // catalogue[1], while "0" or "4" falls through and is looked up as a template name.
  if (number && *number >= 1 && static_cast<uint64_t>(*number) <= catalogue.size()) {
    return catalogue[static_cast<size_t>(*number - 1)];
  }
  return value;
}

// Any entry of that name will do, even one the catalogue leaves out.
bool templateFileExists(const std::string& name) {
  // Letter case counts, also where the file system ignores it.
  const std::string path = projectPath({"templates", name + ".gohtml"});
  return platform::pathStatus(path).error == 0 && platform::hasExactName(path);
}

}  // namespace

void applyDirectOverrides(Config& config, const CommandLine& flags,
                          const std::vector<std::string>& catalogue) {
  // A flag of zero or less leaves the configured value; runExport replaces a split size below 1
  // itself.
  if (flags.splitSize > 0) config.SplitSize = flags.splitSize;
  if (!flags.templateName.empty()) {
    const std::string name = resolveTemplateName(flags.templateName, catalogue);
    if (templateFileExists(name)) {
      config.Template = name;
    } else {
      writeStdout("Warning: Template '" + name + "' not found, using config default.\n");
    }
  }
  if (flags.workers > 0) config.WorkerCount = flags.workers;
  // Runs after the override so that a configured count of zero or less is raised too.
  if (config.WorkerCount < 1) config.WorkerCount = 1;
}

std::string directSummary(const Config& config, const std::string& createCsv) {
  std::string text;
  text.append("Split size  : ").append(std::to_string(config.SplitSize)).append("\n");
  text.append("Template    : ").append(config.Template).append("\n");
  text.append("Workers     : ").append(std::to_string(config.WorkerCount)).append("\n");
  text.append("Create CSV  : ").append(createCsv).append("\n");
  text.append(40, '-').append("\n");
  return text;
}
