/*
 * Names a run by the clock's reading, makes the manifest folder if needed and replaces run.json
 * there. The name is returned only once both steps succeeded, so a non-empty result means the mark
 * on disk carries that same name.
 */
#include "exporter/run_mark.h"

#include <chrono>

#include "base/console.h"
#include "base/project_path.h"
#include "exporter/file_output.h"
#include "exporter/manifest.h"
#include "exporter/replace_file.h"

std::string markRun(const Config& config) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::string run =
      std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  const std::string folder = projectPath({config.ExportFolder, std::string(kManifestFolder)});
  if (Status made = makeFolderTree(folder); !made) {
    writeStdout("Warning: could not create manifest folder: " + made.error().message + "\n");
    return "";
  }
  if (!writeFileReplacing(inFolder(folder, "run.json"), "{\"run\": \"" + run + "\"}\n", 0644)) {
    return "";
  }
  return run;
}
