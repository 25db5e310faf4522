/*
 * Prepares the process, then lets runSnipsite supply the exit status.
 */
#include "base/platform.h"
#include "main/app.h"

int main(int argc, char** argv) {
  platform::prepareProcess(argc, argv);
  return runSnipsite(argc, argv);
}
