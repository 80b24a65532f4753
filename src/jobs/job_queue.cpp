/*
 * Holds what the commands and the worker share about jobs. Ids join at the back, or at the front
 * when put back, and leave through pop_next_queued. A stop request is a mark that stays until it
 * is taken, so it can be made before the job has a process to stop. Getters return copies, which
 * may be out of date as soon as the lock is released.
 */
#include "jobs/job_queue.h"

#include <algorithm>

#include "jobs/jobs.h"

namespace quesk::jobs {

void JobQueue::enqueue_project(const core::Uuid& id) {
  {
    const std::lock_guard lock(waiting_mutex_);
    // Search and append share one lock, so two calls at once cannot add the id twice.
    if (std::find(waiting_.begin(), waiting_.end(), id) == waiting_.end()) waiting_.push_back(id);
  }
  // Sent after the lock is released, so a worker that wakes at once need not wait for it.
  wake_worker();
}

std::optional<core::Uuid> JobQueue::pop_next_queued() {
  const std::lock_guard lock(waiting_mutex_);
  if (waiting_.empty()) return std::nullopt;
  const core::Uuid id = waiting_.front();
  waiting_.pop_front();
  return id;
}

void JobQueue::put_back_first(const core::Uuid& id) {
  const std::lock_guard lock(waiting_mutex_);
  // The id may have been queued again meanwhile: with B, A waiting, putting A back gives A, B and
  // not A, B, A.
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), id), waiting_.end());
  waiting_.push_front(id);
}

std::vector<core::Uuid> JobQueue::waiting() const {
  const std::lock_guard lock(waiting_mutex_);
  return {waiting_.begin(), waiting_.end()};
}

bool JobQueue::remove_queued(const core::Uuid& id) {
  const std::lock_guard lock(waiting_mutex_);
  const auto before = waiting_.size();
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), id), waiting_.end());
  return waiting_.size() != before;
}

void JobQueue::reorder(std::span<const core::Uuid> ids) {
  const std::lock_guard lock(waiting_mutex_);
  // With A, B, C waiting, the ids C, X, C, A give C, A, B: X is not waiting and the second C is
  // already placed.
  std::deque<core::Uuid> order;
  auto placed = [&](const core::Uuid& id) { return std::find(order.begin(), order.end(), id) != order.end(); };
  for (const auto& id : ids) {
    const bool waits = std::find(waiting_.begin(), waiting_.end(), id) != waiting_.end();
    if (waits && !placed(id)) order.push_back(id);
  }
  for (const auto& id : waiting_) {
    if (!placed(id)) order.push_back(id);
  }
  waiting_ = std::move(order);
}

records::QueueStatus JobQueue::queue_status() const {
  records::QueueStatus status;
  // The two parts are read under separate locks, so they are not a snapshot of one moment.
  status.running = running();
  status.waiting = waiting();
  return status;
}

std::optional<core::Uuid> JobQueue::running() const {
  const std::lock_guard lock(running_mutex_);
  return running_;
}

void JobQueue::set_running(std::optional<core::Uuid> id) {
  const std::lock_guard lock(running_mutex_);
  running_ = id;
}

void QueueStop::keep(const std::shared_ptr<core::ChildProcess>& process) {
  // Registering comes before the check: a later stop finds the process, and an earlier one is seen
  // below. The check leaves the request in place for the runner to take.
  queue_.register_process(id_, process);
  // A stop asked while the engine was being started found no process to stop,
  // and one started while the program closes is not waited for.
  if (queue_.stop_requested(id_) || queue_.closing()) process->stop();
}

void JobQueue::register_process(const core::Uuid& id, std::shared_ptr<core::ChildProcess> child) {
  const std::lock_guard lock(processes_mutex_);
  processes_[id] = std::move(child);
}

std::shared_ptr<core::ChildProcess> JobQueue::take_process(const core::Uuid& id) {
  const std::lock_guard lock(processes_mutex_);
  auto found = processes_.find(id);
  if (found == processes_.end()) return nullptr;
  // The process leaves the map as it is handed over, so two callers cannot both get it.
  auto child = std::move(found->second);
  processes_.erase(found);
  return child;
}

std::map<core::Uuid, std::shared_ptr<core::ChildProcess>> JobQueue::take_all_processes() {
  const std::lock_guard lock(processes_mutex_);
  return std::exchange(processes_, {});
}

bool JobQueue::has_processes() const {
  const std::lock_guard lock(processes_mutex_);
  return !processes_.empty();
}

void JobQueue::request_stop(const core::Uuid& id) {
  const std::lock_guard lock(stops_mutex_);
  stop_requests_.insert(id);
}

bool JobQueue::take_stop_request(const core::Uuid& id) {
  const std::lock_guard lock(stops_mutex_);
  // Tests and clears in one step, so a request is acted on once and does not reach the job's next
  // run.
  return stop_requests_.erase(id) > 0;
}

bool JobQueue::stop_requested(const core::Uuid& id) const {
  const std::lock_guard lock(stops_mutex_);
  return stop_requests_.contains(id);
}

bool JobQueue::safe_mode() const {
  const std::lock_guard lock(safe_mode_mutex_);
  return safe_mode_;
}

void JobQueue::set_safe_mode(bool on) {
  const std::lock_guard lock(safe_mode_mutex_);
  safe_mode_ = on;
}

}  // namespace quesk::jobs
