/*
 * Loads, saves and removes project records, each in a folder named by its id. A save checks that
 * its bytes read back, sets the outgoing record aside as a backup and perhaps a checkpoint, then
 * writes a side file and moves it over project.json. Reading falls back the same way: record,
 * backup, then checkpoints from the newest. Functions ending in _locked expect the caller to hold
 * that id's mutex, which is not recursive. Loads take no lock and count on the move to show them a
 * whole record, old or new.
 */
#include "repository/project_store.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/clock.h"
#include "core/files.h"
#include "core/input_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "repository/library_scan.h"
#include "repository/store_internal.h"

namespace quesk::repository {

namespace fs = std::filesystem;
using detail::log_target;
using records::Project;

namespace detail {

std::unique_lock<std::mutex> lock_project(const core::Uuid& id) {
  static std::mutex guard;
  // Entries are never removed: a mutex per project ever touched costs little.
  static std::unordered_map<core::Uuid, std::unique_ptr<std::mutex>> locks;
  std::mutex* lock = nullptr;
  {
    const std::lock_guard hold(guard);
    auto& slot = locks[id];
    // The mutex sits behind a pointer, so its address holds when the map rehashes while another
    // thread waits on it.
    if (!slot) slot = std::make_unique<std::mutex>();
    lock = slot.get();
  }
  // The map's guard is released by now, so waiting for one busy project does not stop callers from
  // locking another.
  return std::unique_lock(*lock);
}

// One leading plus sign is allowed: "+12" gives 12. An empty stem, "+", "-5" and "12a" give none.
std::optional<std::uint64_t> time_from_stem(std::string_view stem) {
  if (!stem.empty() && stem.front() == '+') stem.remove_prefix(1);
  if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), value);
  // Only digits get this far, so what fails here is a number too large for 64 bits, such as
  // 18446744073709551616.
  if (error != std::errc() || end != stem.data() + stem.size()) return std::nullopt;
  return value;
}

// The part after the last dot: "170.json.partial" gives "partial", while ".json" gives none
// because its only dot comes first. The answer is a view into `name` and must not outlive it.
std::optional<std::string_view> extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Only the last extension is replaced, so project.json becomes project.json.backup.
fs::path backup_path(const fs::path& record) { return fs::path(record).replace_extension(".json.backup"); }

fs::path checkpoints_folder(const fs::path& record) { return record.parent_path() / "checkpoints"; }

}  // namespace detail

namespace {

// Ten minutes.
constexpr std::uint64_t checkpoint_interval_ms = 600'000;
constexpr std::size_t checkpoints_kept = 5;

// Copies the record about to be replaced into project.json.backup and, when
// one is due, into a new checkpoint, which is always synced. Nothing here can fail the save.
void keep_previous(const fs::path& record, SaveSync sync) {
  std::error_code error;
  if (!fs::is_regular_file(record, error)) return;
  // A record that does not read must not push out the good copies it would replace.
  if (const auto current = read_record_at(record); !current) {
    core::log_warn(log_target, "the record being replaced does not read, so no copy of it is kept",
                   {{"error", current.error().display()}, {"path", core::display_path(record)}});
    return;
  }
  // A failed backup is only logged, and the checkpoint below is still tried.
  if (const auto failed = core::copy_keeping_time(record, detail::backup_path(record), sync == SaveSync::synced))
    core::log_warn(log_target, "could not keep the previous record", {{"error", failed.message()}});

  const auto folder = detail::checkpoints_folder(record);
  const auto kept = list_checkpoints(folder);
  const std::uint64_t now = core::now_ms();
  if (!kept.empty()) {
    // Safe to dereference, because list_checkpoints returns only paths whose names checkpoint_time
    // can read.
    const std::uint64_t newest = *checkpoint_time(kept.back());
    // A checkpoint dated later than now, as after the clock was set back, counts as age 0; the
    // plain unsigned subtraction would wrap to a huge age. With the newest at 1,000,000 and now at
    // 1,500,000 the age is 500,000, so no checkpoint is due.
    if ((newest > now ? 0 : now - newest) < checkpoint_interval_ms) return;
  }
  fs::create_directories(folder, error);
  if (error) {
    core::log_warn(log_target, "could not make the checkpoints folder", {{"error", error.message()}});
    return;
  }
  if (const auto failed = core::copy_keeping_time(record, folder / (std::to_string(now) + ".json"))) {
    core::log_warn(log_target, "could not make a checkpoint", {{"error", failed.message()}});
    return;
  }
  // `kept` was listed before the new checkpoint was made, so room is left for it: with 5 in the
  // list, the oldest goes and 4 stay beside the new one. A failed copy returns above, so old
  // checkpoints go only once a new one exists.
  for (std::size_t i = 0; kept.size() - i >= checkpoints_kept; ++i) fs::remove(kept[i], error);
}

// Side files left by a save that was cut short; the project's lock is held,
// so no write of this project is under way.
void remove_stale_side_files(const fs::path& record) {
  for (const auto& folder : {record.parent_path(), detail::checkpoints_folder(record)}) {
    std::error_code error;
    // A checkpoints folder that does not exist yet sets `error`, and the loop ends before its
    // first step.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (detail::extension_of(it->path().filename().native()) != "partial") continue;
      // A separate code, so that one file that cannot be removed does not end the loop through
      // `error`.
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// A copy of another project's record in this project's folder, passed over.
void log_passed_over(const fs::path& file, const Project& other) {
  core::log_warn(log_target, "a copy in a project's folder holds another project and was passed over",
                 {{"path", core::display_path(file)}, {"project", other.id.to_string()}});
}

ProjectStoreResult<void> remove_record_folder_locked(const fs::path& projects, const core::Uuid& id) {
  const auto folder = projects / id.to_string();
  std::error_code error;
  fs::remove_all(folder, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return ProjectStoreError::io("remove the project", folder, error);
  return {};
}

// True when another readable record of the library names the same work folder.
bool shared_with_another_project(const fs::path& projects, const Project& project) {
  const auto all = list_project_folders(projects);
  if (!all) return true;  // unknown: keep the folder
  return std::any_of(all->begin(), all->end(), [&](const Project& other) {
    // The list holds this project's own record as well; without the id test every project would
    // appear to share its folder with itself.
    return other.id != project.id && (other.job.engine_job_id == project.job.engine_job_id ||
                                      core::same_path(other.job.working_directory, project.job.working_directory));
  });
}

// The status is that of the path itself, so a link to a folder is left in place, as is a plain
// file. A failure is logged and not returned, which lets the caller go on with its other removals.
void remove_if_folder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return;
  fs::remove_all(folder, error);
  if (error)
    core::log_warn(log_target, "could not remove a directory",
                   {{"error", error.message()}, {"path", core::display_path(folder)}});
}

}  // namespace

fs::path project_record_path(const fs::path& projects, const core::Uuid& id) {
  return projects / id.to_string() / "project.json";
}

std::optional<fs::path> own_work_folder(const records::JobSummary& job, const fs::path& jobs) {
  const fs::path& folder = job.working_directory;
  if (!folder.is_absolute()) return std::nullopt;
  if (std::any_of(folder.begin(), folder.end(), [](const fs::path& part) { return part == "." || part == ".."; }))
    return std::nullopt;
  // The comparison is by text alone, without resolving links. With jobs at /data/jobs, only
  // /data/jobs/<engine_job_id> passes; a folder below it or beside it does not.
  if (folder != jobs.lexically_normal() / job.engine_job_id.to_string()) return std::nullopt;
  return folder;
}

constexpr std::uint64_t clip_document_limit_bytes = 64 << 20;

std::optional<fs::path> own_clip_document(const records::JobSummary& job, const fs::path& document,
                                          const fs::path& jobs) {
  const auto folder = own_work_folder(job, jobs);
  // The first test is on the path as written; the second, below, is on the path with links
  // resolved. A link inside the work folder that leads out of it passes here and fails there.
  if (!folder || !document.is_absolute() || !core::lies_inside(document.lexically_normal(), *folder))
    return std::nullopt;
  std::error_code error;
  // The folder is resolved too: if it is reached through a link, a resolved document would not lie
  // under its unresolved path. A missing folder or document fails to resolve and gives none.
  const auto real_folder = fs::canonical(*folder, error);
  if (error) return std::nullopt;
  const auto real_document = fs::canonical(document, error);
  if (error || !core::lies_inside(real_document, real_folder)) return std::nullopt;
  // A pipe or device would hold its reader; no clip's document comes near the limit.
  const auto file = core::check_input_file(real_document.native());
  if (!file || *file > clip_document_limit_bytes) return std::nullopt;
  // Answers the path as the record names it, not the resolved one.
  return document;
}

ProjectStoreResult<void> detail::save_locked(const fs::path& projects, const Project& project, SaveSync sync) {
  const auto record = project_record_path(projects, project.id);
  const auto folder = record.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  // A link in the project's place would put the record into another folder.
  if (!error && !fs::is_directory(fs::symlink_status(folder, error)))
    error = std::make_error_code(std::errc::not_a_directory);
  if (error) return ProjectStoreError::io("create the project directory", folder, error);

  // Both checks come before any change to the stored copies, so a project that cannot be written
  // or read back leaves the record, backup and checkpoints as they were.
  auto bytes = records::write_project_record_pretty(project);
  if (!bytes) return ProjectStoreError::corrupt(record, bytes.error());
  // What cannot be read back must never reach the disk.
  if (const auto back = records::read_project_record(*bytes); !back)
    return ProjectStoreError::corrupt(record, back.error());

  // The sweep goes by name alone and cannot tell a leftover from a side file in use, so it runs
  // before this save makes its own.
  remove_stale_side_files(record);
  // Must come before the move below, after which `record` would already hold the new version.
  keep_previous(record, sync);

  const bool to_disk = sync == SaveSync::synced;
  const auto partial = core::side_file_of(record);
  if (const auto failed = core::write_whole(partial, *bytes, {.sync = to_disk}))
    return ProjectStoreError::io("write the record", partial, failed);
  if (const auto failed = core::move_into_place(partial, record, to_disk)) {
    fs::remove(partial, error);
    return ProjectStoreError::io("move the record into place", record, failed);
  }
  return {};
}

ProjectStoreResult<void> save_project_record(const fs::path& projects, const Project& project) {
  const auto lock = detail::lock_project(project.id);
  return detail::save_locked(projects, project);
}

Result<Project> update_project(const fs::path& projects, const core::Uuid& id, const ProjectChange& change,
                               SaveSync sync) {
  // Held from the load to the save. `change` runs under it, so it must not save, update or remove
  // the same project: that would lock this mutex again on the same thread.
  const auto lock = detail::lock_project(id);
  // When project.json is damaged this may be a spare copy. The save below then makes it the record
  // again, and keep_previous leaves the backup alone because the damaged file does not read.
  auto project = load_project(projects, id);
  if (!project) return project.error().to_error();
  // The change works on a copy in memory, so a refusal here leaves the disk untouched.
  if (auto changed = change(*project); !changed) return Error{changed.error()};
  project->id = id;  // the lock held is this id's: a change cannot move the record elsewhere
  if (auto saved = detail::save_locked(projects, *project, sync); !saved) return saved.error().to_error();
  return std::move(project).value();
}

// Does not compare the id in the record with the folder's name; read_project_file does that.
ProjectStoreResult<Project> read_record_at(const fs::path& file) {
  std::string bytes;
  if (const auto failed = core::read_whole(file, bytes)) return ProjectStoreError::io("read the record", file, failed);
  auto project = records::read_project_record(bytes);
  if (!project) return ProjectStoreError::corrupt(file, project.error());
  return std::move(project).value();
}

ProjectStoreResult<Project> read_project_file(const fs::path& record, const core::Uuid& id) {
  const auto read_own = [&id](const fs::path& file) -> ProjectStoreResult<Project> {
    auto project = read_record_at(file);
    if (!project || project->id == id) return project;
    log_passed_over(file, *project);
    return ProjectStoreError::copy_of(file, project->id);
  };
  auto own = read_own(record);
  if (own) return own;
  // The kept copy, then the newest checkpoint of this project: a damaged one
  // ends the search, a copy of another project is not one of its checkpoints.
  std::vector<fs::path> spares = {detail::backup_path(record)};
  const auto kept = list_checkpoints(detail::checkpoints_folder(record));
  // Checkpoints are listed oldest first and added in reverse: times 100, 200 and 300 are tried as
  // backup, 300, 200, 100.
  spares.insert(spares.end(), kept.rbegin(), kept.rend());
  for (std::size_t i = 0; i < spares.size(); ++i) {
    auto project = read_record_at(spares[i]);
    if (project && project->id == id) {
      core::log_warn(log_target, "the project record could not be read, so a kept copy was opened instead",
                     {{"path", core::display_path(record)}, {"spare", core::display_path(spares[i])}});
      return project;
    }
    if (project) {
      log_passed_over(spares[i], *project);
    } else if (i > 0) {
      // Index 0 is the backup, which may be missing or damaged without ending the search. If
      // checkpoint 300 holds another project, 200 is tried next; if 300 is damaged, 200 is not.
      break;
    }
  }
  // With no usable spare, the caller gets the failure of project.json itself, not that of the last
  // spare.
  return own;
}

ProjectStoreResult<Project> load_project(const fs::path& projects, const core::Uuid& id) {
  const auto record = project_record_path(projects, id);
  std::error_code error;
  // The spares stand in for a record that does not read, not for one that is absent: a backup
  // without its project.json is still NotFound.
  if (!fs::is_regular_file(record, error)) return ProjectStoreError::not_found(id);
  return read_project_file(record, id);
}

ProjectStoreResult<void> remove_record_folder(const fs::path& projects, const core::Uuid& id) {
  const auto lock = detail::lock_project(id);
  return remove_record_folder_locked(projects, id);
}

ProjectStoreResult<void> remove_project_folder(const fs::path& projects, const Project& project, const fs::path& jobs,
                                               const fs::path& sources) {
  const auto lock = detail::lock_project(project.id);
  const fs::path& work = project.job.working_directory;
  // The path test comes first, so the whole library is read only for a folder that is the job's
  // own.
  if (const auto own = own_work_folder(project.job, jobs); own && !shared_with_another_project(projects, project)) {
    remove_if_folder(*own);
  } else if (!work.empty()) {
    core::log_warn(log_target, "a work folder that is not the job's own was left in place",
                   {{"path", core::display_path(work)}});
  }
  remove_if_folder(sources / project.id.to_string());
  // Looked at after the removals, so the log names clips that are still on disk.
  for (const auto& clip : project.clips) {
    std::error_code error;
    if (fs::is_regular_file(clip.path, error))
      core::log_warn(log_target, "a clip outlived the project it belonged to and was left in place",
                     {{"path", core::display_path(clip.path)}});
  }
  // The record goes last: if the removal stops earlier, it still names what is left to remove.
  return remove_record_folder_locked(projects, project.id);
}

// Does not itself check that the folder holds a copy; the caller must know that already, for
// instance from a load error with other_project set.
ProjectStoreResult<void> remove_copied_folder(const fs::path& projects, const core::Uuid& id, const fs::path& sources) {
  const auto lock = detail::lock_project(id);
  core::log_warn(log_target, "a project folder that only held a copy of another project was removed",
                 {{"path", core::display_path(projects / id.to_string())}});
  remove_if_folder(sources / id.to_string());
  return remove_record_folder_locked(projects, id);
}

Result<fs::path> find_idle_project_clip(const fs::path& projects, const core::Uuid& id, std::uint64_t rank,
                                        const fs::path& jobs) {
  const auto project = load_project(projects, id);
  if (!project) return project.error().to_error();
  // Tested before the clip is looked up, so a running project gets this answer even for a rank it
  // does not have.
  if (!records::is_end_state(project->job.state)) return Error{still_running_text};
  const auto clip = std::find_if(project->clips.begin(), project->clips.end(),
                                 [rank](const records::Clip& c) { return c.rank == rank; });
  // The rank is a value stored in the clip, not its position. An unknown rank and a clip without a
  // spec document get the same answer.
  if (clip == project->clips.end() || !clip->spec_path)
    return Error{"There is no clip ranked " + std::to_string(rank) + " to edit in this project."};
  const auto own = own_clip_document(project->job, *clip->spec_path, jobs);
  if (!own) return Error{document_elsewhere_text};
  return *own;
}

std::vector<fs::path> list_checkpoints(const fs::path& folder) {
  struct Kept {
    std::uint64_t time;
    fs::path path;
  };
  std::vector<Kept> kept;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (const auto time = checkpoint_time(it->path())) kept.push_back({*time, it->path()});
  }
  // Sorted by number, since by name "1000.json" would come before "900.json". Names with equal
  // times, such as "5.json" and "05.json", keep the order the folder gave them.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.time < b.time; });
  std::vector<fs::path> paths;
  paths.reserve(kept.size());
  for (auto& checkpoint : kept) paths.push_back(std::move(checkpoint.path));
  return paths;
}

std::optional<std::uint64_t> checkpoint_time(const fs::path& file) {
  const std::string name = file.filename().string();
  if (detail::extension_of(name) != "json") return std::nullopt;
  // A dot is sure to be found, as the extension test has passed. "1700.json" gives 1700, and
  // "a.5.json" gives none because its stem is "a.5".
  return detail::time_from_stem(std::string_view(name).substr(0, name.rfind('.')));
}

}  // namespace quesk::repository
