#pragma once
// Executors and channels: the main executor runs its tasks one at a time in
// order; the task pool runs any number at once; a channel is an unbounded queue.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quesk::core {

// An unbounded queue for any number of senders; receiving blocks until a
// message arrives or the channel is closed.
template <class T>
class Channel {
 public:
  void send(T message) {
    {
      const std::lock_guard lock(mutex_);
      if (closed_) return;
      messages_.push_back(std::move(message));
    }
    ready_.notify_one();
  }

  // None once the channel is closed and drained.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !messages_.empty(); });
    if (messages_.empty()) return std::nullopt;
    T message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

  // What a wait with a deadline found: a message, nothing by the deadline
  // (`timed_out`), or neither once the channel is closed and drained.
  struct Waited {
    std::optional<T> message;
    bool timed_out = false;
  };

  Waited receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return closed_ || !messages_.empty(); })) return {std::nullopt, true};
    if (messages_.empty()) return {};
    Waited waited{std::move(messages_.front())};
    messages_.pop_front();
    return waited;
  }

  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> messages_;
  bool closed_ = false;
};

// Threads that take tasks from one queue. With one thread, tasks run one at a
// time in the order posted. The destructor runs what was posted, then joins.
class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task) { tasks_.send(std::move(task)); }

 private:
  Channel<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
};

}  // namespace quesk::core
