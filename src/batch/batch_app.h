// The companion program: plans an export and runs the tasks of a plan.
#pragma once

// Returns the process's exit status; fatal errors end the process earlier.
int runBatch(int argc, char** argv);
