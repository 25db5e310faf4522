#include "base/serial_executor.h"

#include <algorithm>
#include <utility>

#include "base/thread_start.h"

SerialExecutor::SerialExecutor(size_t pending) : tasks_(std::max<size_t>(pending, 1)) {
  // No thread to be had: post() runs each task itself.
  if (Result<std::thread> thread = startThread("writer", [this] { runTasks(); })) {
    thread_ = std::move(*thread);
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
    runTask(task);  // as the thread would have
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
  // Once one failed, the rest are only drained, so that no poster waits
  // for room.
  while (std::optional<Task> task = tasks_.take()) runTask(*task);
}

void SerialExecutor::runTask(Task& task) {
  if (failure_) return;
  try {
    task();
  } catch (...) {
    failure_ = std::current_exception();
  }
}
