// A bounded blocking queue that can be closed. A capacity of 0 makes it a
// hand-over: put returns only once a taker has received the item.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Blocks while the queue is full. Returns false when the queue was closed.
  bool put(T item) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t room = capacity_ == 0 ? 1 : capacity_;
    notFull_.wait(lock, [&] { return closed_ || items_.size() < room; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    const uint64_t ticket = ++putCount_;
    notEmpty_.notify_one();
    if (capacity_ == 0) {
      taken_.wait(lock, [&] { return closed_ || takeCount_ >= ticket; });
    }
    return true;
  }

  // Blocks while the queue is empty and open; nullopt once closed and drained.
  std::optional<T> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    notEmpty_.wait(lock, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    ++takeCount_;
    notFull_.notify_one();
    if (capacity_ == 0) taken_.notify_all();
    return item;
  }

  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
    taken_.notify_all();
  }

 private:
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  std::condition_variable taken_;
  std::deque<T> items_;
  uint64_t putCount_ = 0;
  uint64_t takeCount_ = 0;
  bool closed_ = false;
};
