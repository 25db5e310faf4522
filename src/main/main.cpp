#include <csignal>

#include "main/app.h"

int main(int argc, char** argv) {
  // A reader that leaves standard output must not end the export half way:
  // writes to the console then fail, and console failures are ignored.
  std::signal(SIGPIPE, SIG_IGN);
  return runSnipsite(argc, argv);
}
