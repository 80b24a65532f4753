#pragma once
// The one gate between long-running work and the installation of an update:
// work registers and holds a guard while it runs; an update takes the gate's
// mark only while nothing is registered, and no work registers while it holds it.

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/result.h"
#include "core/tasks.h"

namespace quesk::jobs {

// A wake-up for the job worker: it carries nothing.
struct Wake {};
using WakeChannel = core::Channel<Wake>;

class WorkGuard;

class WorkGate : public std::enable_shared_from_this<WorkGate> {
 public:
  static std::shared_ptr<WorkGate> create() { return std::shared_ptr<WorkGate>(new WorkGate()); }

  // Ordinary work: a job, a model download, an import, an export.
  Result<WorkGuard> refuse_while_updating();
  // Edit-type work (clip edits, renders, following), which also holds back new jobs.
  Result<WorkGuard> hold_active_work();
  // The update mark: only while no work is registered.
  Result<WorkGuard> refuse_update_while_busy();
  bool edits_in_progress() const;

  std::uint64_t active_work() const;

 private:
  friend class WorkGuard;
  WorkGate() = default;
  void release(bool is_update, bool is_edit);

  mutable std::mutex mutex_;
  std::uint64_t active_work_ = 0;
  std::uint64_t active_edits_ = 0;
  bool updating_ = false;
};

class WorkGuard {
 public:
  WorkGuard(WorkGuard&& other) noexcept;
  WorkGuard& operator=(WorkGuard&& other) noexcept;
  WorkGuard(const WorkGuard&) = delete;
  WorkGuard& operator=(const WorkGuard&) = delete;
  ~WorkGuard();

  // The guard wakes the job worker once when it is released; a later sender replaces an earlier one.
  WorkGuard&& wake_worker_on_release(WakeChannel& wake) && {
    wake_ = &wake;
    return std::move(*this);
  }

 private:
  friend class WorkGate;
  WorkGuard(std::shared_ptr<WorkGate> gate, bool is_update, bool is_edit)
      : gate_(std::move(gate)), is_update_(is_update), is_edit_(is_edit) {}
  void release();

  std::shared_ptr<WorkGate> gate_;
  WakeChannel* wake_ = nullptr;
  bool is_update_ = false;
  bool is_edit_ = false;
};

inline constexpr const char* updating_text = "An update is being installed. Try again after it finishes.";
inline constexpr const char* busy_text = "Finish active work before installing an update.";

}  // namespace quesk::jobs
