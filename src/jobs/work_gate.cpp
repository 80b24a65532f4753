/*
 * Keeps two counts and one mark under a single mutex, so that updates and other work shut each
 * other out. A successful request changes them and returns a WorkGuard; the guard's end undoes
 * exactly that through WorkGate::release, and its shared pointer keeps the gate alive until then.
 */
#include "jobs/work_gate.h"

#include <utility>

namespace quesk::jobs {

Result<WorkGuard> WorkGate::refuse_while_updating() {
  const std::lock_guard lock(mutex_);
  if (updating_) return Error{updating_text};
  ++active_work_;
  return WorkGuard(shared_from_this(), false, false);
}

Result<WorkGuard> WorkGate::hold_active_work() {
  const std::lock_guard lock(mutex_);
  if (updating_) return Error{updating_text};
  ++active_work_;
  // An edit counts twice: one job and one edit give 2 in active_work_ and 1 in active_edits_.
  ++active_edits_;
  return WorkGuard(shared_from_this(), false, true);
}

Result<WorkGuard> WorkGate::refuse_update_while_busy() {
  const std::lock_guard lock(mutex_);
  // Tested and marked under one lock, so no work can register in between.
  if (active_work_ != 0 || updating_) return Error{busy_text};
  updating_ = true;
  return WorkGuard(shared_from_this(), true, false);
}

bool WorkGate::edits_in_progress() const {
  const std::lock_guard lock(mutex_);
  return active_edits_ != 0;
}

std::uint64_t WorkGate::active_work() const {
  const std::lock_guard lock(mutex_);
  return active_work_;
}

void WorkGate::release(bool is_update, bool is_edit) {
  const std::lock_guard lock(mutex_);
  if (is_update) {
    updating_ = false;
    return;
  }
  if (active_work_ > 0) --active_work_;
  if (is_edit && active_edits_ > 0) --active_edits_;
}

// The emptied gate_ is what keeps the old guard from releasing a second time.
WorkGuard::WorkGuard(WorkGuard&& other) noexcept
    : gate_(std::move(other.gate_)),
      wake_(std::exchange(other.wake_, nullptr)),
      is_update_(other.is_update_),
      is_edit_(other.is_edit_) {}

WorkGuard& WorkGuard::operator=(WorkGuard&& other) noexcept {
  if (this != &other) {
    // Ends the work this guard already held; otherwise its count would never drop.
    release();
    gate_ = std::move(other.gate_);
    wake_ = std::exchange(other.wake_, nullptr);
    is_update_ = other.is_update_;
    is_edit_ = other.is_edit_;
  }
  return *this;
}

WorkGuard::~WorkGuard() { release(); }

void WorkGuard::release() {
  if (!gate_) return;  // moved from
  gate_->release(is_update_, is_edit_);
  gate_.reset();
  // Sent after the gate's lock is let go: the worker checks the gate at once.
  if (auto* wake = std::exchange(wake_, nullptr)) wake->send(Wake{});
}

}  // namespace quesk::jobs
