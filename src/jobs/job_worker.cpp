/*
 * Works through the queue on the thread that calls job_worker, and lets other callers steer that
 * loop. The two sides meet in the JobQueue of the shared context: the worker drains it through
 * start_next_job and then blocks on the wake channel, while the commands reorder it, switch safe
 * mode, or leave a stop request for the running job. Project records are saved before their end is
 * announced.
 */
#include "jobs/job_worker.h"

#include "core/clock.h"
#include "core/log.h"
#include "jobs/events.h"
#include "jobs/job_runner.h"
#include "repository/project_store.h"

namespace quesk::jobs {

namespace {

constexpr const char* target = "quesk_desktop::jobs";

void emit_queue_changed(JobContext& context) { core::emit(context.emit, queue_changed, context.queue.queue_status()); }

// Ends a job the runner could not finish: failed, with the runner's reason.
void mark_failed(JobContext& context, const core::Uuid& id, const std::string& reason) {
  auto saved = repository::update_project(context.paths.library_root, id, [&](records::Project& project) -> Status {
    project.job.state = records::JobState::failed;
    project.job.failure_reason = reason;
    project.job.finished_at_ms = core::now_ms();
    return {};
  });
  // Without a saved record there is nothing to announce, so job_finished goes out only once the
  // failure is stored.
  if (!saved) {
    core::log_warn(target, "a failed job could not be recorded", {{"id", id.to_string()}, {"error", saved.error()}});
    return;
  }
  core::emit(context.emit, job_finished, *saved);
}

// Runs one job while its registration is held; the registration ends with it.
void run_registered(JobContext& context, const core::Uuid& id, [[maybe_unused]] WorkGuard registration) {
  context.queue.set_running(id);
  emit_queue_changed(context);
  // A run that breaks off while the program closes is not marked failed; its record stays as last
  // saved.
  if (auto ran = run_job(context, id); !ran && !context.queue.closing()) {
    const std::string reason = ran.error().display();
    core::log_error(target, "the job could not be run", {{"error", reason}, {"id", id.to_string()}});
    mark_failed(context, id, reason);
  }
}

// One pass: false when there was nothing to start.
bool start_next_job(JobContext& context) {
  // Checked before the pop, so that a refused pass leaves the queue untouched.
  if (context.queue.closing() || context.queue.safe_mode() || context.gate->edits_in_progress()) return false;
  const auto id = context.queue.pop_next_queued();
  if (!id) return false;
  // Needed only once there is a job to run. When it is refused, the project returns to the front
  // and keeps its turn.
  auto registration = context.gate->refuse_while_updating();
  if (!registration) {
    context.queue.put_back_first(*id);
    return false;
  }
  run_registered(context, *id, std::move(*registration));
  context.queue.set_running(std::nullopt);
  // A stop that came after the runner's last look must not cancel the next run.
  context.queue.take_stop_request(*id);
  emit_queue_changed(context);
  return true;
}

}  // namespace

void job_worker(JobContext& context) {
  for (;;) {
    // The work happens in the condition. False also covers safe mode and edits in progress, so
    // after those the worker sleeps until it is woken.
    while (start_next_job(context)) {
    }
    if (!context.queue.wake_channel().receive()) return;
  }
}

records::QueueStatus reorder_queue(JobContext& context, std::span<const core::Uuid> ids) {
  context.queue.reorder(ids);
  auto status = context.queue.queue_status();
  core::emit(context.emit, queue_changed, status);
  return status;
}

bool set_safe_mode(JobContext& context, bool on) {
  context.queue.set_safe_mode(on);
  // The flag is cleared first; a worker woken before that would still see safe mode and go back to
  // sleep.
  if (!on) context.queue.wake_worker();
  core::emit(context.emit, safe_mode_changed, on);
  return context.queue.safe_mode();
}

Status cancel_job(JobContext& context, const core::Uuid& id) {
  if (auto child = context.queue.take_process(id)) {
    // Recorded before the process is stopped, so that the request is already there when the runner
    // sees the process end.
    context.queue.request_stop(id);
    child->stop();
    return {};
  }
  if (context.queue.running() == id) {
    // Between two processes of the job: the runner honours it before the next one starts.
    context.queue.request_stop(id);
    return {};
  }
  if (!context.queue.remove_queued(id)) return Error{not_running_text};
  // The project has left the queue by now, so the worker cannot start it while it is being marked
  // cancelled.
  auto saved = repository::update_project(context.paths.library_root, id, [](records::Project& project) -> Status {
    project.job.state = records::JobState::cancelled;
    project.job.finished_at_ms = core::now_ms();
    project.job.failure_reason = taken_off_text;
    return {};
  });
  if (!saved) return Error{saved.error()};
  core::emit(context.emit, job_finished, *saved);
  return {};
}

void stop_jobs_on_exit(JobContext& context) {
  // Comes first: from here start_next_job starts nothing new, and run_registered does not record
  // the stopped job as failed.
  context.queue.begin_closing();
  for (auto& [id, child] : context.queue.take_all_processes()) {
    core::log_warn(target, "stopping a job on the way out", {{"id", id.to_string()}});
    child->stop();
  }
}

}  // namespace quesk::jobs
