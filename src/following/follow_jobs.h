#pragma once
// The follow jobs that run, one engine process at most per clip, and the
// stops asked for clips whose job has no process yet. Locked only for short
// table work, never across file work or a wait for the engine.

#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/process.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::following {

struct FollowedClip {
  core::Uuid project;
  std::uint64_t rank = 0;
  friend auto operator<=>(const FollowedClip&, const FollowedClip&) = default;
};

class FollowJobs {
 public:
  // The generation of a new engine run; the first is 1.
  std::uint64_t next_generation() { return ++follow_generation_; }

  // A stop asked before this job began no longer counts.
  void forget_stop(const FollowedClip& clip);
  // Whether a stop was asked; the request is used up.
  bool take_stop(const FollowedClip& clip);
  // Registers a started process. A stop asked meanwhile kills it at once; a
  // process of an earlier job for the clip is killed, which ends that job.
  void keep(const FollowedClip& clip, std::uint64_t generation, std::shared_ptr<core::ChildProcess> process);
  // Removes the job's own entry; false when it was stopped or replaced.
  bool release(const FollowedClip& clip, std::uint64_t generation);
  // Kills the clip's running process, or notes a stop for the job about to start one.
  Status cancel(const FollowedClip& clip);
  // On the way out: every follow process goes, with what it started.
  void kill_all();

 private:
  struct Running {
    std::uint64_t generation = 0;
    std::shared_ptr<core::ChildProcess> process;
  };
  std::mutex mutex_;
  std::map<FollowedClip, Running> processes_;
  std::set<FollowedClip> stop_requests_;
  std::atomic<std::uint64_t> follow_generation_{0};
};

}  // namespace quesk::following
