#pragma once
// The shared state of the job queue: the waiting projects, the one running
// job, the child process working for it and the stops asked of it. Each member
// has its own lock; no operation holds two, or one while it waits.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/process.h"
#include "core/uuid.h"
#include "jobs/work_gate.h"
#include "records/payloads.h"

namespace quesk::jobs {

class JobQueue {
 public:
  explicit JobQueue(WakeChannel& wake) : wake_(wake) {}

  // Appends the id unless it already waits; wakes the worker either way.
  void enqueue_project(const core::Uuid& id);
  std::optional<core::Uuid> pop_next_queued();
  // Puts an id that could not start back in front of the others.
  void put_back_first(const core::Uuid& id);
  std::vector<core::Uuid> waiting() const;
  // Removes every occurrence of the id; false when it was not waiting.
  bool remove_queued(const core::Uuid& id);
  // The named waiting ids first, in the order given and once each, then the
  // others in their old order; ids that are not waiting are ignored.
  void reorder(std::span<const core::Uuid> ids);
  records::QueueStatus queue_status() const;

  std::optional<core::Uuid> running() const;
  void set_running(std::optional<core::Uuid> id);

  // The child process working for a project's job, while it runs.
  void register_process(const core::Uuid& id, std::shared_ptr<core::ChildProcess> child);
  std::shared_ptr<core::ChildProcess> take_process(const core::Uuid& id);
  std::map<core::Uuid, std::shared_ptr<core::ChildProcess>> take_all_processes();
  bool has_processes() const;

  void request_stop(const core::Uuid& id);
  // True (and forgotten) when the user asked to stop that job.
  bool take_stop_request(const core::Uuid& id);
  bool stop_requested(const core::Uuid& id) const;

  // Set on the way out: a job cut off by the exit is left as it stands, for
  // the next start to settle as interrupted.
  void begin_closing() { closing_ = true; }
  bool closing() const { return closing_; }

  bool safe_mode() const;
  void set_safe_mode(bool on);

  // Makes the worker look at the queue again.
  void wake_worker() { wake_.send(Wake{}); }
  WakeChannel& wake_channel() { return wake_; }

 private:
  WakeChannel& wake_;

  mutable std::mutex waiting_mutex_;
  std::deque<core::Uuid> waiting_;
  mutable std::mutex running_mutex_;
  std::optional<core::Uuid> running_;
  mutable std::mutex processes_mutex_;
  std::map<core::Uuid, std::shared_ptr<core::ChildProcess>> processes_;
  mutable std::mutex stops_mutex_;
  std::set<core::Uuid> stop_requests_;
  std::atomic<bool> closing_ = false;
  mutable std::mutex safe_mode_mutex_;
  bool safe_mode_ = false;
};

}  // namespace quesk::jobs
