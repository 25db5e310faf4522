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

#include "base/error.h"
#include "base/platform.h"
#include "base/seams.h"

// Starts `body` on a new thread. `kind` names the thread in the error
// ("could not start <kind> thread: <reason>") and for the test seams.
template <class Body>
Result<std::thread> startThread(std::string_view kind, Body&& body) {
  std::string reason;
  if (seams::refuseThreadStart(kind)) {
    reason = platform::systemMessage(EAGAIN);
  } else {
    try {
      return std::thread(std::forward<Body>(body));
    } catch (const std::system_error& e) {
      reason = e.code().message();
    }
  }
  return fail("could not start " + std::string(kind) + " thread: " + reason);
}
