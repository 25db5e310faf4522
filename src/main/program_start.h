// What every program of the project does before it reads its command line.
#pragma once

#include <string>
#include <vector>

// From here on, Ctrl-C and SIGTERM stop the run between two files, and an
// exception nothing caught ends the process with a fatal line and status 1.
// Fixes the project root, which never changes afterwards, and returns the
// arguments as strings.
std::vector<std::string> startProgram(int argc, char** argv);
