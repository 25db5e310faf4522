/*
 * Prepares the process for the platform before runBatch sees the arguments; its result is the exit
 * status.
 */
#include "base/platform.h"
#include "batch/batch_app.h"

int main(int argc, char** argv) {
  platform::prepareProcess(argc, argv);
  return runBatch(argc, argv);
}
