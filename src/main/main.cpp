#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "main/app.h"

namespace {

// Started with standard input, output or error closed, the first file the
// program opens would take that descriptor, and progress lines would land in
// a page. Holding them open on /dev/null keeps the console out of the files.
void keepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) ::close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardDescriptorsOpen();
  // A reader that leaves standard output must not end the export half way:
  // writes to the console then fail, and console failures are ignored.
  std::signal(SIGPIPE, SIG_IGN);
  return runSnipsite(argc, argv);
}
