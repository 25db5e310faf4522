/*
 * Passes a Status between threads through one slot: take sleeps until put fills it, then empties
 * it for reuse.
 */
#include "database/stream.h"

void ResultChannel::put(Status status) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    value_.emplace(std::move(status));
  }
  ready_.notify_one();
}

Status ResultChannel::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return value_.has_value(); });
  Status status = std::move(*value_);
  value_.reset();
  return status;
}
