#include "app/app_state.h"

#include <algorithm>

namespace quesk::app {

void AppState::enqueue_project(const core::Uuid& id) {
  {
    const std::lock_guard lock(queue_mutex_);
    if (std::find(queue_.begin(), queue_.end(), id) == queue_.end()) queue_.push_back(id);
  }
  wake_worker();
}

std::optional<core::Uuid> AppState::pop_next_queued() {
  const std::lock_guard lock(queue_mutex_);
  if (queue_.empty()) return std::nullopt;
  const core::Uuid id = queue_.front();
  queue_.pop_front();
  return id;
}

std::vector<core::Uuid> AppState::queue_snapshot() const {
  const std::lock_guard lock(queue_mutex_);
  return {queue_.begin(), queue_.end()};
}

bool AppState::remove_queued(const core::Uuid& id) {
  const std::lock_guard lock(queue_mutex_);
  const auto before = queue_.size();
  queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
  return queue_.size() != before;
}

records::QueueStatus AppState::queue_status() const {
  records::QueueStatus status;
  status.running = running();
  status.waiting = queue_snapshot();
  return status;
}

std::optional<core::Uuid> AppState::running() const {
  const std::lock_guard lock(running_mutex_);
  return running_;
}

void AppState::set_running(std::optional<core::Uuid> id) {
  const std::lock_guard lock(running_mutex_);
  running_ = id;
}

void AppState::request_cancel(const core::Uuid& id) {
  const std::lock_guard lock(cancel_mutex_);
  cancel_requests_.insert(id);
}

bool AppState::take_cancel_request(const core::Uuid& id) {
  const std::lock_guard lock(cancel_mutex_);
  return cancel_requests_.erase(id) > 0;
}

bool AppState::safe_mode_on() const {
  const std::lock_guard lock(safe_mode_mutex_);
  return safe_mode_;
}

void AppState::set_safe_mode(bool on) {
  const std::lock_guard lock(safe_mode_mutex_);
  safe_mode_ = on;
}

}  // namespace quesk::app
