/*
 * Turns config.json into a Config or ends the process, so callers have no error to handle; the
 * project root must be set beforehand.
 */
#include "main/project_config.h"

#include <string>

#include "base/console.h"
#include "base/project_path.h"
#include "main/read_file.h"

Config loadProjectConfig() {
  const std::string path = projectPath({"config.json"});
  Result<std::string> text = readFileContents(path);
  if (!text) fatal("Error reading config.json at " + path + ": " + text.error().message);
  Result<Config> config = decodeConfig(*text);
  if (!config) fatal("Error parsing config.json: " + config.error().message);
  return *config;
}
