/*
 * Has the engine draw one clip again and, unless it is a preview, records the new file in the
 * project and tells the page. The file on disk is the result that counts: once it is written,
 * trouble with the project record is logged but does not turn the answer into a failure.
 */
#include "editing/render.h"

#include <cmath>

#include "core/clock.h"
#include "core/log.h"
#include "engine/render.h"
#include "jobs/events.h"
#include "repository/project_store.h"

namespace quesk::editing {

namespace {
constexpr std::string_view target = "quesk::editing";
}

Result<std::string> render_clip(jobs::JobContext& jobs, const core::Uuid& id, std::uint64_t rank, bool preview) {
  auto guard = jobs.gate->hold_active_work();
  if (!guard) return Error{guard.error()};
  // Not read again, but it must live to the end of the function: letting go of it is what wakes
  // the worker.
  const auto held = std::move(*guard).wake_worker_on_release(jobs.queue.wake_channel());
  const auto& projects = jobs.paths.library_root;
  auto spec = repository::find_idle_project_clip(projects, id, rank, jobs.paths.engine.tools.jobs_dir);
  if (!spec) return Error{spec.error()};
  const auto on_fraction = [&](double fraction) {
    core::emit(jobs.emit, render_progress,
               {std::isfinite(fraction) ? std::optional(fraction) : std::nullopt, id, rank});
  };
  // Held by the queue while it runs, so that the program closing stops it as it stops a job.
  jobs::QueueStop stop(jobs.queue, core::Uuid::generate_v4());
  auto path = engine::render_with_engine(jobs.paths.engine, *spec, preview, on_fraction, &stop);
  if (!path || preview) return path;

  const std::uint64_t now = core::now_ms();
  // Shared by the saved record and the fallback below, so that both carry the same path and time.
  const auto record_render = [&](records::Project& project) {
    for (auto& clip : project.clips)
      if (clip.rank == rank) {
        clip.path = *path;
        clip.rendered_at_ms = now;
        break;
      }
    project.sync.state = records::SyncState::pending;
  };
  auto saved = repository::update_project(projects, id, [&](records::Project& project) -> Status {
    record_render(project);
    return {};
  });
  if (!saved) {
    // The page still hears of the render, with the record as it would have been saved.
    core::log_warn(target, "a rendered clip could not be recorded", {{"error", saved.error()}});
    auto loaded = repository::load_project(projects, id);
    // With no record to show, the page gets no job_finished event, but the caller still gets the
    // path.
    if (!loaded) return path;
    record_render(*loaded);
    saved = std::move(*loaded);
  }
  core::emit(jobs.emit, jobs::job_finished, *saved);
  return path;
}

}  // namespace quesk::editing
