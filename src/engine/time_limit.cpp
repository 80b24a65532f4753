/*
 * A thread started by keep waits out the limit and then stops the process, unless release wakes it
 * first; release also joins the thread, so none outlives the object.
 */
#include "engine/time_limit.h"

namespace quesk::engine {

TimeLimit::~TimeLimit() { release(); }

void TimeLimit::keep(const std::shared_ptr<core::ChildProcess>& process) {
  watcher_ = std::thread([this, process] {
    std::unique_lock lock(mutex_);
    if (released_cv_.wait_for(lock, limit_, [this] { return released_; })) return;
    ran_out_ = true;
    // Unlocked first, so that ran_out need not wait while the process is being stopped.
    lock.unlock();
    process->stop();
  });
}

void TimeLimit::release() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  released_cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

bool TimeLimit::ran_out() {
  const std::lock_guard lock(mutex_);
  return ran_out_;
}

}  // namespace quesk::engine
