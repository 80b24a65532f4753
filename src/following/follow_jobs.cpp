/*
 * Keeps the running engine process of each clip and the stops asked before one exists, all under
 * one mutex. A job calls forget_stop, then keep once its process runs, then release; cancel may
 * come at any point between. The generation tells a job's own entry from that of a later job for
 * the same clip.
 */
#include "following/follow_jobs.h"

#include "core/log.h"

namespace quesk::following {

void FollowJobs::forget_stop(const FollowedClip& clip) {
  const std::lock_guard lock(mutex_);
  stop_requests_.erase(clip);
}

bool FollowJobs::take_stop(const FollowedClip& clip) {
  const std::lock_guard lock(mutex_);
  return stop_requests_.erase(clip) > 0;
}

void FollowJobs::keep(const FollowedClip& clip, std::uint64_t generation, std::shared_ptr<core::ChildProcess> process) {
  const std::lock_guard lock(mutex_);
  if (stop_requests_.erase(clip) > 0) {
    (void)process->kill();
    return;
  }
  auto [entry, added] = processes_.try_emplace(clip, Running{generation, process});
  // An entry already there belongs to another job. If generation 3 is running when 4 arrives, 3 is
  // killed and 4 takes its place; release for 3 then finds 4 and returns false.
  if (added) return;
  (void)entry->second.process->kill();
  entry->second = {generation, std::move(process)};
}

bool FollowJobs::release(const FollowedClip& clip, std::uint64_t generation) {
  const std::lock_guard lock(mutex_);
  const auto entry = processes_.find(clip);
  if (entry == processes_.end() || entry->second.generation != generation) return false;
  processes_.erase(entry);
  return true;
}

Status FollowJobs::cancel(const FollowedClip& clip) {
  std::shared_ptr<core::ChildProcess> process;
  {
    const std::lock_guard lock(mutex_);
    const auto entry = processes_.find(clip);
    if (entry == processes_.end()) {
      // The job may still be preparing; its keep or take_stop will find this.
      stop_requests_.insert(clip);
      return {};
    }
    process = std::move(entry->second.process);
    // Erased before the kill, so the job's release returns false and the job reports a stop. The
    // kill itself happens outside the lock.
    processes_.erase(entry);
  }
  if (auto killed = process->kill(); !killed) return Error{"Following would not stop: " + killed.error()};
  return {};
}

void FollowJobs::kill_all() {
  const std::lock_guard lock(mutex_);
  for (const auto& [clip, running] : processes_) {
    core::log_warn("quesk_desktop::following", "stopping a follow on the way out",
                   {{"project", clip.project.to_string()}, {"rank", std::to_string(clip.rank)}});
    (void)running.process->kill();
  }
}

}  // namespace quesk::following
