// Runs tasks on one thread of its own, strictly in the order they were
// posted, with at most a fixed number waiting. A caller that hands its slow
// steps over (file writes, say) keeps working while they are done, and
// since a single thread does them in order, what they print comes out in
// the same order as if the caller had done them itself.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>

#include "base/bounded_queue.h"
#include "base/inline_task.h"

class SerialExecutor {
 public:
  using Task = InlineTask;

  // At most `pending` posted tasks wait at a time (at least one). When no
  // thread can be started, every task runs at once inside post(), and a
  // failure is kept for finish() all the same.
  explicit SerialExecutor(size_t pending);
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;
  // Finishes like finish(), but drops a task's exception.
  ~SerialExecutor();

  // Queues `task`; blocks while `pending` tasks wait already.
  void post(Task task);

  // Runs every task posted so far and stops the thread. A task that threw
  // stops the ones after it; its exception is thrown here. Nothing may be
  // posted afterwards.
  void finish();

 private:
  void runTasks();
  // Runs `task` unless one before it failed, keeping its failure.
  void runTask(Task& task);

  BoundedQueue<Task> tasks_;
  std::thread thread_;
  std::exception_ptr failure_;  // written by the thread, read after join
  bool finished_ = false;
};
