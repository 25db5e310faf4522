// Finding the project root: the folder against which config.json, CREATE.csv
// and the configured folders are resolved.
#pragma once

#include <optional>
#include <string>

// The first of: the program's folder or its parent, when one holds
// config.json; else the working folder or its parent, when one holds it;
// else the working folder itself. Without a program path the working folder
// stands in for it; without a working folder the root is "".
std::string findProjectRoot(const std::optional<std::string>& programPath,
                            const std::optional<std::string>& workingFolder);

// The running program's file, or nothing when the system cannot tell.
std::optional<std::string> runningProgramPath();

// The current working folder, or nothing when it cannot be determined.
std::optional<std::string> currentWorkingFolder();
