#include "base/serial_executor.h"

#include <algorithm>
#include <system_error>
#include <utility>

SerialExecutor::SerialExecutor(size_t pending) : tasks_(std::max<size_t>(pending, 1)) {
  try {
    thread_ = std::thread([this] { runTasks(); });
  } catch (const std::system_error&) {
    // No thread to be had: post() runs each task itself.
  }
}

SerialExecutor::~SerialExecutor() {
  try {
    finish();
  } catch (...) {
    // A destructor must not throw; finish() is the place to learn of it.
  }
}

void SerialExecutor::post(Task task) {
  if (!thread_.joinable()) {
    if (!failure_) task();
    return;
  }
  tasks_.put(std::move(task));
}

void SerialExecutor::finish() {
  if (finished_) return;
  finished_ = true;
  tasks_.close();
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void SerialExecutor::runTasks() {
  // Closing only stops new tasks: everything queued before is still taken.
  while (std::optional<Task> task = tasks_.take()) {
    if (failure_) continue;  // drained, so that no poster waits for room
    try {
      (*task)();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
}
