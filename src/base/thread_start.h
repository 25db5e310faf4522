// Starting a thread as a value that can fail: a system out of threads (a
// process limit, no address space for another stack) refuses one, and
// every caller decides what that means for its work.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/console.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/seams.h"

// Starts `body` on a new thread. `kind` names the thread in the error
// ("could not start <kind> thread: <reason>") and for the test seams. The
// new thread holds its standard output where the calling thread holds its
// own (HoldStdout), so that a site's lines stay the site's whichever of
// its threads prints them.
template <class Body>
Result<std::thread> startThread(std::string_view kind, Body&& body) {
  std::string reason;
  if (seams::refuseThreadStart(kind)) {
    reason = platform::systemMessage(EAGAIN);
  } else {
    try {
      return std::thread([held = heldStdout(), body = std::forward<Body>(body)]() mutable {
        HoldStdout hold(held);
        body();
      });
    } catch (const std::system_error& e) {
      reason = e.code().message();
    }
  }
  return fail("could not start " + std::string(kind) + " thread: " + reason);
}
