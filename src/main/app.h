// The program's start-up: project root, command line, configuration, and
// the choice between listing templates, the interactive and the direct mode.
#pragma once

// Returns the process's exit status; fatal errors end the process earlier.
int runSnipsite(int argc, char** argv);
