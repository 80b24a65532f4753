/*
 * Creates, retries, deletes and edits projects on behalf of the page. A new project passes its
 * checks, is saved as a record in the library, and then has its id queued for the worker; changes
 * to an existing one go through repository::update_project, with conditions on the record tested
 * inside the callback. Files on disk follow the record: media is deleted after the record has
 * dropped it, and a source is opened to the page only after it has been resolved and probed.
 */
#include "jobs/project_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "core/json.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "download/runs.h"
#include "engine/probe.h"
#include "jobs/run_options.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"

namespace quesk::jobs {

namespace {

namespace fs = std::filesystem;
using records::JobState;

constexpr const char* target = "quesk_desktop::projects";

// Which of the recording's sound tracks the engine heard and the clips carry, counted from 1.
std::int64_t heard_sound_track(const fs::path& work_folder) {
  // A missing file, broken JSON or a value that is not an integer all fall back to track 1, for
  // which project_source reports no speech off the first track.
  const auto bytes = core::read_file(work_folder / "audio.json");
  if (!bytes) return 1;
  const auto analysis = json::parse_value(*bytes);
  if (!analysis || !analysis->is_object()) return 1;
  const auto track = analysis->find("sound_track");
  return track != analysis->end() && track->is_number_integer() ? track->get<std::int64_t>() : 1;
}

// Guards both retry and deletion: a queued job counts as busy although nothing of it runs yet.
bool is_waiting_or_running(JobState state) { return state == JobState::queued || records::is_running(state); }

// The final path of a regular file that can be opened now, as the opened
// descriptor names it; none for anything else, a folder included.
std::optional<fs::path> canonical_file(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  // Non-blocking, so that a pipe named here cannot hold the call.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // Asks the open descriptor rather than the path, so the answer is about the very file that was
  // opened, even if the path is replaced meanwhile.
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  std::error_code error;
  // The kernel's link for the descriptor names the file with symbolic links already resolved. It
  // must be read before the close, and the results are judged after it, so that no return leaves
  // the descriptor open.
  auto canonical = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  ::close(fd);
  if (!regular || error) return std::nullopt;
  return canonical;
}

// True when `path` is `folder/<one component>`.
bool is_direct_child(const fs::path& path, const fs::path& folder) {
  // Works on the text of the path alone. With the folder media/p, both media/p/a and
  // media/p/b/../a pass; media/p/a/b fails because its parent is media/p/a, and media/p/ fails
  // because it has no last component.
  const auto normal = path.lexically_normal();
  return normal.has_filename() && core::same_path(normal.parent_path(), folder);
}

}  // namespace

std::string name_or_untitled(const std::optional<fs::path>& stem) {
  if (!stem || stem->empty()) return "Untitled";
  return core::valid_text(stem->string());
}

// Builds the record in memory only; the caller saves and queues it. The job gets an id of its own,
// separate from the project's, and its working directory is named after that job id.
records::Project new_project_record(std::string name, fs::path source_path, records::JobOptions options,
                                    const fs::path& jobs_folder) {
  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = std::move(name);
  // Taken before source_path is moved from. A project made from a link passes an empty path, so it
  // has no file name here.
  project.source_filename = core::valid_text(source_path.filename().string());
  project.source_path = std::move(source_path);
  project.options = options_for_new_project(std::move(options));
  project.created_at_ms = core::now_ms();
  project.job.engine_job_id = core::Uuid::generate_v4();
  project.job.state = JobState::queued;
  project.job.working_directory = jobs_folder / project.job.engine_job_id.to_string();
  project.sync.state = records::SyncState::local;
  return project;
}

Result<records::Project> create_project(JobContext& context, std::string_view name, const std::string& source_path,
                                        std::optional<records::JobOptions> options) {
  // The options and the file check come before the probe, so a bad request is turned down before
  // the engine is asked to read anything.
  auto accepted = accept_run_options(std::move(options));
  if (!accepted) return Error{accepted.error()};
  if (auto checked = engine::check_media_file(source_path); !checked) {
    std::error_code error;
    // File calls would read a path with a NUL inside only up to that byte and answer for a
    // different path, so such a path keeps the checker's own message. A folder is reported as no
    // file.
    const bool nothing_there = source_path.find('\0') == std::string::npos &&
                               (!fs::exists(source_path, error) || fs::is_directory(source_path, error));
    return Error{nothing_there ? "There is no file at " + source_path + "." : checked.error()};
  }

  // A name of nothing but white space counts as no name: /videos/talk.mp4 then gives "talk", and a
  // path without a file name gives "Untitled".
  std::string chosen(core::trim_white_space(name));
  if (chosen.empty()) {
    const fs::path file(source_path);
    chosen = name_or_untitled(file.has_filename() ? std::optional(file.stem()) : std::nullopt);
  }
  // What the imports refuse as no media at all never becomes a project, so
  // nothing of it is ever named to the page or served; a video the run would
  // refuse for another reason (too short, too small) still does, and the run says why.
  auto probed = engine::probe_readable_media(context.paths.engine, source_path);
  if (!probed) return Error{probed.error()};
  auto project = new_project_record(std::move(chosen), fs::path(source_path), std::move(*accepted),
                                    context.paths.engine.tools.jobs_dir);
  project.job.source_duration_ms = probed->duration_ms;
  // Saved before it is queued, because the worker is handed only the id. If saving fails, nothing
  // enters the queue.
  if (auto saved = repository::save_project_record(context.paths.library_root, project); !saved) {
    return Error{saved.error().display()};
  }
  context.queue.enqueue_project(project.id);
  return project;
}

Result<records::Project> create_project_from_url(JobContext& context, const std::string& url, std::string_view name,
                                                 std::optional<records::JobOptions> options) {
  auto accepted = accept_run_options(std::move(options));
  if (!accepted) return Error{accepted.error()};
  if (!download::is_link(url)) return Error{download::not_a_link_text};
  auto link = download::fetch_link_with_retry(context.paths.downloader, url);
  if (!link) return Error{link.error().display()};

  std::string chosen(core::trim_white_space(name));
  // The link's title stands in for a blank name, as the file's stem does for a local file.
  if (chosen.empty()) chosen = link->title;
  auto project =
      new_project_record(std::move(chosen), fs::path(), std::move(*accepted), context.paths.engine.tools.jobs_dir);
  // Keeps the address that the lookup returned, not the text the user entered. The source path
  // stays empty at this point, and project_source answers that the source is gone for as long as
  // it is.
  project.source_url = link->url;
  project.source_site = link->source;
  project.source_chapters = link->chapters;
  project.source_size_approx = link->filesize_approx;
  project.job.source_duration_ms = link->duration_ms;
  if (auto saved = repository::save_project_record(context.paths.library_root, project); !saved) {
    return Error{saved.error().display()};
  }
  context.queue.enqueue_project(project.id);
  return project;
}

Status retry_project(JobContext& context, const core::Uuid& id) {
  auto saved = repository::update_project(context.paths.library_root, id, [](records::Project& project) -> Status {
    // Tested inside the update, on the record about to be changed, so a job that is already
    // waiting or running is not queued a second time.
    if (is_waiting_or_running(project.job.state)) return Error{already_running_text};
    auto& job = project.job;
    // Clears the times and the progress of the last run. The engine job id and the working
    // directory stay as they are, so the new run is pointed at the same folder as the one before.
    job.state = JobState::queued;
    job.started_at_ms.reset();
    job.finished_at_ms.reset();
    job.progress.reset();
    job.fetch_started_at_ms.reset();
    job.fetch_ms.reset();
    job.expected_run_ms.reset();
    return {};
  });
  if (!saved) return Error{saved.error()};
  context.queue.enqueue_project(id);
  return {};
}

std::vector<records::ProjectRow> queued_projects(JobContext& context) {
  std::vector<records::ProjectRow> rows;
  for (const auto& id : context.queue.waiting()) {
    // Rows follow the queue's order. An id whose record cannot be loaded is left out, so the list
    // can be shorter than the queue.
    if (auto project = repository::load_project(context.paths.library_root, id))
      rows.push_back(records::project_row(*project));
  }
  return rows;
}

Result<std::vector<engine::SpokenSegment>> transcript_words(JobContext& context, const core::Uuid& id) {
  auto project = repository::load_project(context.paths.library_root, id);
  if (!project) return Error{project.error().display()};
  // Read from the job's working directory, not from the project record, so the words are available
  // only while that folder still holds them.
  const auto text = engine::read_transcript_text(project->job.working_directory);
  if (!text) return Error{transcript_gone_text};
  return engine::spoken_segments(*text);
}

Status delete_project(JobContext& context, const core::Uuid& id) {
  const auto& paths = context.paths;
  auto project = repository::load_project(paths.library_root, id);
  // A folder copied by hand under this id holds another project's record: it
  // is deleted by this id alone, and nothing its record names is touched.
  const bool copy_of_another = !project && project.error().other_project;
  if (!project && !copy_of_another) return Error{project.error().display()};
  // A waiting or running job still needs its folders. A copied folder skips this test, since the
  // record inside it describes another project.
  if (project && is_waiting_or_running(project->job.state)) return Error{stop_before_deleting_text};

  // Built from the id that was passed in, not from the record, so the path is right for a copied
  // folder too.
  const fs::path media_folder = paths.engine.tools.media_dir / id.to_string();
  std::error_code error;
  if (fs::is_directory(media_folder, error)) {
    fs::remove_all(media_folder, error);
    // Footage that cannot be removed is logged and does not hold up the deletion of the project
    // itself.
    if (error) {
      core::log_warn(target, "could not remove the fetched footage",
                     {{"path", core::display_path(media_folder)}, {"error", core::display_os_error(error)}});
    }
  }
  const auto& tools = paths.engine.tools;
  // The project's folder goes after the footage, because without its record a later call with this
  // id would stop at the load above.
  auto removed = copy_of_another ? repository::remove_copied_folder(paths.library_root, id, tools.sources_dir)
                                 : repository::remove_project_folder(paths.library_root, *project, tools.jobs_dir,
                                                                     tools.sources_dir);
  if (!removed) return Error{removed.error().display()};
  return {};
}

std::uint64_t sources_usage(JobContext& context) {
  return repository::directory_size(context.paths.engine.tools.sources_dir);
}

Result<records::Project> set_clip_verdict(JobContext& context, const core::Uuid& id, std::uint64_t rank,
                                          std::optional<records::ClipVerdict> verdict) {
  return repository::update_project(context.paths.library_root, id, [&](records::Project& project) -> Status {
    const std::uint64_t now = core::now_ms();
    bool changed = false;
    for (auto& clip : project.clips) {
      // A verdict stamped later than this clock reads is kept. With now at 1500, a clip stamped
      // 2000 is skipped, while one stamped 1500 or not at all is overwritten. The loop goes on
      // after a match, so clips sharing a rank all change.
      if (clip.rank != rank || (clip.verdict_at_ms && *clip.verdict_at_ms > now)) continue;
      // An empty verdict takes the old one away, and the time is stamped all the same, so the
      // removal is dated like any other change.
      clip.verdict = verdict;
      clip.verdict_at_ms = now;
      changed = true;
    }
    if (!changed) return Error{"There is no clip ranked " + std::to_string(rank) + " in this project."};
    // Only a synced project becomes pending; a local one stays local.
    if (project.sync.state == records::SyncState::synced) project.sync.state = records::SyncState::pending;
    return {};
  });
}

Result<records::Project> set_uploads_clips(JobContext& context, const core::Uuid& id, bool uploads) {
  // Switching uploads on is refused before the record is touched, so the update below has just the
  // one value to write.
  if (uploads) return Error{uploads_unavailable_text};
  return repository::update_project(context.paths.library_root, id, [](records::Project& project) -> Status {
    project.uploads_clips = false;
    return {};
  });
}

Result<ProjectSource> project_source(JobContext& context, const core::Uuid& id, const GrantFile& grant) {
  auto project = repository::load_project(context.paths.library_root, id);
  if (!project) return Error{project.error().display()};
  if (project->source_removed_at_ms || project->source_path.empty()) return Error{source_gone_text};

  const auto source = canonical_file(project->source_path);
  // A source that cannot be opened now, or is not a regular file, is still a successful answer: it
  // carries the recorded path, marked as unavailable, and no access is granted.
  if (!source) return ProjectSource{core::display_path(project->source_path), false, std::nullopt};
  // The record may have been written by another hand: only media is opened to the page, as a new project's source.
  if (auto media = engine::probe_readable_media(context.paths.engine, *source); !media) return Error{media.error()};
  // Access is granted for the resolved path that was just probed, not for the recorded one, which
  // could be a link pointing elsewhere later.
  if (auto granted = grant(*source); !granted) return Error{granted.error()};
  ProjectSource answer{core::display_path(*source), true, std::nullopt};
  const auto work = repository::own_work_folder(project->job, context.paths.engine.tools.jobs_dir);
  // The proxy is optional: with no work folder of the project's own, or no regular file there, the
  // answer goes out with the source alone. A proxy that exists but cannot be granted fails the
  // whole call.
  if (const auto proxy = work ? canonical_file(*work / "proxy.mp4") : std::nullopt) {
    if (auto granted = grant(*proxy); !granted) return Error{granted.error()};
    answer.proxy = core::display_path(*proxy);
    // Tracks count from 1, so a heard track of 2 sets this and 1 does not.
    answer.speech_off_first_track = heard_sound_track(*work) > 1;
  }
  return answer;
}

Result<std::vector<records::ProjectMedia>> remove_project_media(JobContext& context, const core::Uuid& id,
                                                                const core::Uuid& media_id) {
  const fs::path project_media = context.paths.engine.tools.media_dir / id.to_string();
  std::optional<records::ProjectMedia> removed;
  auto saved = repository::update_project(context.paths.library_root, id, [&](records::Project& project) -> Status {
    auto& media = project.media;
    const auto found = std::find_if(media.begin(), media.end(), [&](const auto& item) { return item.id == media_id; });
    // An unknown media id is not an error: nothing is removed, and the caller gets the list as it
    // stands. Removing the same item twice therefore succeeds.
    if (found == media.end()) return {};
    // Copied before the erase, because the folder to delete is worked out from this item after the
    // record has been saved.
    removed = *found;
    media.erase(found);
    return {};
  });
  if (!saved) return Error{saved.error()};
  if (!removed) return saved->media;

  // Only after the record no longer names it. A fetched item's download folder
  // goes only when it is exactly media/<project>/<folder>; anything else keeps
  // the user's file and loses only what preparation made.
  fs::path doomed = project_media / media_id.to_string() / "prepared";
  // For a fetched item at media/P/d1/clip.mp4 the parent media/P/d1 is a direct child, so that
  // whole folder goes. At media/P/clip.mp4 the parent is media/P itself, which fails the test, and
  // only the prepared folder goes.
  if (removed->source_url) {
    const fs::path download_folder = fs::path(removed->path).parent_path();
    if (is_direct_child(download_folder, project_media)) doomed = download_folder;
  }
  // The record has already let go of the item, so files that cannot be removed do not turn the
  // answer into a failure.
  std::error_code ignored;
  fs::remove_all(doomed, ignored);
  return saved->media;
}

}  // namespace quesk::jobs
