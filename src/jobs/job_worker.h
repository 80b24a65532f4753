#pragma once
// The one job worker: takes waiting projects off the front of the queue and
// runs them one at a time; and the queue commands around it.

#include <span>

#include "core/result.h"
#include "core/uuid.h"
#include "jobs/jobs.h"
#include "records/payloads.h"

namespace quesk::jobs {

// Runs until the wake-up channel is closed; looks at the queue at once, then
// after every wake-up and after every job.
void job_worker(JobContext& context);

// Puts the named waiting projects first, answers the queue and sends it as `queue:changed`.
records::QueueStatus reorder_queue(JobContext& context, std::span<const core::Uuid> ids);

// Stops the running job (its engine now, or before its next process starts)
// or takes a waiting project off the queue.
Status cancel_job(JobContext& context, const core::Uuid& id);

// Turns safe mode on or off and tells the page; turned off, the worker looks
// at the queue again. Answers the mode now in force.
bool set_safe_mode(JobContext& context, bool on);

// On the way out: stops the process working for the running job.
void stop_jobs_on_exit(JobContext& context);

inline constexpr const char* not_running_text = "That job is not running.";
inline constexpr const char* taken_off_text = "Taken off the queue before it started. Running it again puts it back.";

}  // namespace quesk::jobs
