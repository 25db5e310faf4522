// A bounded blocking queue that can be closed. A capacity of 0 makes it a
// hand-over: put returns only once a taker has received the item.
//
// Waking a thread costs a system call, so sleepers are woken in groups: a
// waiting taker once the queue holds a batch of items, is full or is
// closed, a waiting putter once the queue has drained to half its room.
// Sleepers also look for themselves every millisecond, so none waits
// longer than that once it could go on: a put still waits only while the
// queue is full, a take only while it is empty and open.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A first-in first-out ring that grows by doubling and never shrinks. Slots
// are reused in place, so a queue in steady use allocates nothing.
template <class T>
class Ring {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  void push(T item) {
    if (count_ == slots_.size()) grow();
    slots_[(head_ + count_) % slots_.size()] = std::move(item);
    ++count_;
  }

  // The oldest item; the ring must not be empty.
  T pop() {
    T item = std::move(slots_[head_]);
    slots_[head_] = T();  // the slot keeps nothing of the item
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return item;
  }

 private:
  void grow() {
    std::vector<T> larger(slots_.empty() ? 16 : slots_.size() * 2);
    for (size_t i = 0; i < count_; ++i) larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_ = std::move(larger);
    head_ = 0;
  }

  std::vector<T> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity)
      : capacity_(capacity),
        room_(capacity == 0 ? 1 : capacity),
        wakeTakerAt_(std::min<size_t>(room_, kTakerWakeBatch)),
        wakePutterAt_(room_ / 2) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Blocks while the queue is full. Returns false when the queue was closed.
  bool put(T item) {
    return put(std::move(item), [] {});
  }

  // The same, but when the queue is full, first runs `beforeWaiting` once
  // (without the queue's lock), so the putter can use the time it would
  // wait.
  template <class BeforeWaiting>
  bool put(T item, BeforeWaiting beforeWaiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!closed_ && items_.size() >= room_) {
      lock.unlock();
      beforeWaiting();
      lock.lock();
    }
    if (!closed_ && items_.size() >= room_) {
      ++puttersWaiting_;
      while (!closed_ && items_.size() >= room_) notFull_.wait_for(lock, kPatience);
      --puttersWaiting_;
    }
    if (closed_) return false;
    items_.push(std::move(item));
    const uint64_t ticket = ++putCount_;
    const bool wakeTaker = takersWaiting_ > 0 && items_.size() >= wakeTakerAt_;
    if (capacity_ == 0) {
      if (wakeTaker) notEmpty_.notify_all();
      taken_.wait(lock, [&] { return closed_ || takeCount_ >= ticket; });
      return true;
    }
    lock.unlock();
    if (wakeTaker) notEmpty_.notify_all();
    return true;
  }

  // Blocks while the queue is empty and open; nullopt once closed and drained.
  std::optional<T> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (items_.empty() && !closed_) {
      ++takersWaiting_;
      while (items_.empty() && !closed_) notEmpty_.wait_for(lock, kPatience);
      --takersWaiting_;
    }
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(items_.pop());
    ++takeCount_;
    if (capacity_ == 0) taken_.notify_all();
    const bool wakePutter = puttersWaiting_ > 0 && items_.size() <= wakePutterAt_;
    lock.unlock();
    if (wakePutter) notFull_.notify_all();
    return item;
  }

  void close() {
    // Notified under the lock: once a taker sees the queue closed, its owner
    // may destroy it.
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
    taken_.notify_all();
  }

 private:
  static constexpr size_t kTakerWakeBatch = 64;
  static constexpr std::chrono::milliseconds kPatience{1};

  const size_t capacity_;
  const size_t room_;          // items the queue holds at most
  const size_t wakeTakerAt_;   // items queued before a waiting taker is woken
  const size_t wakePutterAt_;  // items left before a waiting putter is woken
  std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  std::condition_variable taken_;
  Ring<T> items_;
  uint64_t putCount_ = 0;
  uint64_t takeCount_ = 0;
  size_t takersWaiting_ = 0;
  size_t puttersWaiting_ = 0;
  bool closed_ = false;
};
