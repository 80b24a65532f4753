/*
 * Runs one follow job from the page's ask to its stored trackings. The ask is turned into keys,
 * and those without a stored file go into a request document for the engine; the process is
 * registered in FollowJobs, so that a cancel from another thread finds it. Whether the job still
 * owns its table entry at the end decides between a stop and an ordinary result.
 */
#include "following/follow_job.h"

#include <sched.h>

#include "core/files.h"
#include "core/log.h"
#include "engine/track.h"
#include "following/plan.h"
#include "repository/project_store.h"

namespace quesk::following {

namespace {

constexpr std::string_view target = "quesk_desktop::following";

// A malformed key counts as not stored, and so does a file that cannot be examined: the error code
// keeps the check from throwing.
bool is_stored(const std::filesystem::path& work, const std::string& key) {
  std::error_code error;
  const auto path = tracking_file_path(work, key);
  return path && std::filesystem::is_regular_file(*path, error);
}

// Hands the started engine to the follow-jobs table under this job's generation.
class FollowRegistration : public engine::StopRegistration {
 public:
  FollowRegistration(FollowJobs& jobs, FollowedClip clip, std::uint64_t generation)
      : jobs_(jobs), clip_(clip), generation_(generation) {}
  void keep(const std::shared_ptr<core::ChildProcess>& process) override { jobs_.keep(clip_, generation_, process); }
  // Left empty because run_follow_job removes the entry itself: it needs the answer of
  // FollowJobs::release to tell whether the job was stopped.
  void release() override {}

 private:
  FollowJobs& jobs_;
  FollowedClip clip_;
  std::uint64_t generation_;
};

}  // namespace

unsigned follow_thread_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return 2;
  // With 6 usable processors this gives 3; with 1 the division gives 0, which is raised to 1.
  return std::max(1, CPU_COUNT(&set) / 2);
}

Result<Tracks> run_follow_job(FollowContext& context, const core::Uuid& id, std::uint64_t rank,
                              const records::TrackingAsk& ask) {
  auto& jobs = context.jobs;
  auto guard = jobs.gate->hold_active_work();
  if (!guard) return Error{guard.error()};
  // Held until the function returns, so the whole job counts as active work and the worker is
  // woken on every way out.
  const auto held = std::move(*guard).wake_worker_on_release(jobs.queue.wake_channel());
  const auto& projects = jobs.paths.library_root;
  auto spec = repository::find_idle_project_clip(projects, id, rank, jobs.paths.engine.tools.jobs_dir);
  if (!spec) return Error{spec.error()};
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  const auto work = project->job.working_directory;
  const FollowedClip clip{id, rank};
  // A cancel that found no process leaves its request in the table; without this, an old one would
  // stop the new job. Requests made from here on count.
  context.follow.forget_stop(clip);

  if (!proxy_is_present(work))
    return Error{"The recording this clip was analysed from is not here, so nothing can be followed."};
  if (ask.targets.empty()) return Error{"Draw a box around what to follow first."};
  const auto planned = plan_follow_targets(ask);
  Tracks answer;
  std::vector<PlannedTarget> to_track;
  for (const auto& item : planned) {
    answer.tracks.push_back(item.key);
    if (!is_stored(work, item.key)) to_track.push_back(item);
  }
  if (to_track.empty()) {
    // No engine starts on this path, so keep never gets to see a stop asked meanwhile; it is used
    // up here instead.
    if (context.follow.take_stop(clip)) return Error{std::string(stopped_text)};
    return answer;
  }

  const auto& models_dir = jobs.paths.engine.tools.models_dir;
  if (auto tracker = check_subject_tracker(models_dir, context.shipped_tracker); !tracker)
    return Error{tracker.error()};
  const auto requests = work / "follow" / "requests";
  // A fresh name for each job, so that a second job for the same clip cannot overwrite a request
  // still being read.
  const auto request = requests / (core::Uuid::generate_v4().to_string() + ".json");
  std::error_code error;
  std::filesystem::create_directories(requests, error);
  if (!error) error = core::write_whole(request, json::write_value(follow_request_document(ask.range, to_track)));
  if (error) return Error{"Could not write down what to follow: " + core::display_os_error(error)};

  const std::uint64_t generation = context.follow.next_generation();
  FollowRegistration registration(context.follow, clip, generation);
  const engine::TrackRun run{*spec, work, request, follow_thread_count()};
  auto end = engine::track_with_engine(
      jobs.paths.engine, run,
      [&](double fraction) {
        core::emit_record(jobs.emit, follow_progress.name, FollowProgressEvent{fraction, id, rank});
      },
      &registration);
  std::filesystem::remove(request, error);
  // Done before the outcome is looked at, so that a failed run leaves no entry behind either.
  const bool own = context.follow.release(clip, generation);
  // The order of these checks matters. An engine that never started has no entry, so testing own
  // first would report it as stopped; a killed engine also ends without success, so testing its
  // exit first would show a failure text for a stop.
  if (!end) return Error{end.error()};
  if (!own) return Error{std::string(stopped_text)};
  if (!end->succeeded()) return Error{end->failure()};
  // A good exit code is not enough: each key returned to the page must have its file.
  for (const auto& key : answer.tracks)
    if (!is_stored(work, key)) return Error{"The tracker finished without an answer for every subject. Try again."};
  core::log_info(target, "subjects followed", {{"project", id.to_string()}, {"rank", std::to_string(rank)}});
  return answer;
}

}  // namespace quesk::following
