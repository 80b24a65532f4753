/*
 * Prepares what the application needs at start and returns its shared state with the queue
 * refilled. setup_app fills a single AppPaths value: defaults under the data folder, partly
 * replaced by the places the loaded settings choose, plus the helper programs that locate_tool
 * finds. Once the library root is known, settle_interrupted_jobs rewrites the records of projects
 * left mid-job and collects those still queued. A folder or settings failure ends start-up with an
 * error, while a missing tool or an unsaved job record is only logged.
 */
#include "app/setup.h"

#include <algorithm>
#include <system_error>

#include "core/clock.h"
#include "core/log.h"
#include "core/paths.h"
#include "editing/stopped_exports.h"
#include "offline_settings/offline_settings.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"

namespace quesk::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* target = "quesk_desktop::setup";

// A folder that already exists is no error, so later starts pass straight through; missing parents
// are made along the way.
Status create_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Error{"could not create " + folder.string() + ": " + error.message()};
  return {};
}

}  // namespace

fs::path locate_tool(const fs::path& program_folder, std::string_view name) {
  const fs::path beside = program_folder / name;
  // A folder of that name is no tool; a path that cannot be examined counts as missing.
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return beside;
  core::log_warn(target, "no bundled binary; falling back to PATH", {{"tool", std::string(name)}});
  return fs::path(name);
}

// For a listing of C queued, B running and A queued, newest first, B is saved as cancelled and the
// answer is A, C. Projects in other states are left untouched.
std::vector<core::Uuid> settle_interrupted_jobs(const fs::path& library_root) {
  auto projects = repository::list_project_folders(library_root);
  // A library that cannot be listed yields no waiting jobs instead of stopping the start.
  if (!projects) return {};
  std::vector<core::Uuid> waiting;
  for (auto& project : *projects) {
    const auto state = project.job.state;
    if (state == records::JobState::queued) {
      // setup_app calls this before it builds the state that owns the queue, so a running state
      // found on disk is left over from an earlier run.
      waiting.push_back(project.id);
    } else if (records::is_running(state)) {
      core::log_warn(target, "settling an interrupted job",
                     {{"id", project.id.to_string()}, {"state", std::string(json::enum_name(state))}});
      project.job.state = records::JobState::cancelled;
      project.job.finished_at_ms = core::now_ms();
      project.job.failure_reason =
          "Interrupted when the app closed. Running it again resumes from the last finished stage.";
      // A failed save is logged and the loop goes on, so one bad record does not keep the others
      // from being settled.
      if (auto saved = repository::save_project_record(library_root, project); !saved) {
        core::log_warn(target, "could not save a settled job", {{"error", saved.error().display()}});
      }
    }
  }
  // The listing is newest first; the queue runs oldest first.
  std::reverse(waiting.begin(), waiting.end());
  return waiting;
}

Result<StartUp> setup_app(const fs::path& app_data, const fs::path& local_data, const fs::path& program_folder,
                          jobs::WakeChannel& job_wake, core::EventSink events) {
  AppPaths paths;
  paths.app_data = app_data;
  paths.engine_program = program_folder / "quesk";
  paths.tools.ffmpeg = locate_tool(program_folder, "ffmpeg");
  paths.tools.ffprobe = locate_tool(program_folder, "ffprobe");
  paths.tools.models_dir = app_data / "models";
  paths.tools.jobs_dir = app_data / "jobs";
  paths.tools.sources_dir = app_data / "sources";
  paths.tools.presets_dir = program_folder / "presets";
  paths.shipped_tracker = program_folder / "models" / "subject-tracker.onnx";
  paths.tools.media_dir = app_data / "media";
  paths.tools.brand_dir = app_data / "brand";
  paths.tools.library_dir = app_data / "library";
  for (const auto* folder :
       {&paths.tools.models_dir, &paths.tools.media_dir, &paths.tools.jobs_dir, &paths.tools.sources_dir}) {
    if (auto created = create_folder(*folder); !created) return Error{created.error()};
  }

  auto settings = offline_settings::load_settings(app_data);
  if (!settings) return Error{settings.error()};
  if (auto opened = offline_settings::open_library(*settings, app_data); !opened) return Error{opened.error()};
  auto work = offline_settings::prepare_work_folders(*settings);
  if (!work) return Error{work.error()};
  // These three replace the defaults under the application data that were created above; the media
  // folder keeps its place there.
  paths.tools.models_dir = work->models;
  paths.tools.jobs_dir = work->jobs;
  paths.tools.sources_dir = work->sources;

  std::error_code error;
  fs::create_directories(settings->projects, error);
  if (error) {
    return repository::ProjectStoreError::io("create the library directory", settings->projects, error).to_error();
  }
  // Set once the folder is known to exist, because the settling step below lists the projects in
  // it.
  paths.library_root = settings->projects;

  auto waiting = settle_interrupted_jobs(paths.library_root);
  editing::settle_stopped_exports(app_data, core::now_ms());
  core::log_info(target, "desktop starting",
                 {{"ffmpeg", paths.tools.ffmpeg.string()}, {"models", paths.tools.models_dir.string()}});

  paths.session_file = app_data / "session.json";
  const auto download_paths = offline_settings::download_settings_paths(app_data);
  auto& downloader = paths.downloader;
  downloader.tool = download::shipped_tool_paths(locate_tool(program_folder, "yt-dlp"), local_data);
  downloader.deno = locate_tool(program_folder, "deno");
  // Reuses the paths found above, which spares a second lookup and a second warning for a missing
  // tool.
  downloader.ffmpeg = paths.tools.ffmpeg;
  downloader.ffprobe = paths.tools.ffprobe;
  downloader.settings_file = download_paths.settings;
  downloader.cookies_copy = download_paths.cookies;

  // The paths are moved into the state here, so each entry has to be filled in before this line.
  StartUp setup{std::make_unique<AppState>(std::move(paths), job_wake, std::move(events)), std::move(waiting)};
  // The list runs oldest first and is enqueued in that order; the ids also stay in the answer for
  // the caller.
  for (const auto& id : setup.waiting) setup.state->queue().enqueue_project(id);
  return setup;
}

}  // namespace quesk::app
