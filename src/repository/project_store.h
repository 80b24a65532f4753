#pragma once
// Project records on disk: one folder per project id under the projects folder,
// holding project.json, its kept copy project.json.backup and the folder
// checkpoints with up to five older copies named by the time they were made.
//
// Every operation takes the projects folder from its caller. Writers of one
// project are serialised by a per-project lock held by this module: saves,
// updates, restores and removal of the same id never overlap.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/result.h"
#include "core/uuid.h"
#include "records/project.h"
#include "repository/project_store_error.h"

namespace quesk::repository {

// <projects>/<id>/project.json
std::filesystem::path project_record_path(const std::filesystem::path& projects, const core::Uuid& id);

// The job's work folder when it is plainly <jobs>/<engine_job_id>; none for
// any other path a record names, which is never acted on.
std::optional<std::filesystem::path> own_work_folder(const records::JobSummary& job, const std::filesystem::path& jobs);

// A clip document the record names, only when it is a regular file of a
// clip document's size inside the job's own work folder, links resolved: no
// document elsewhere is read or edited, and no pipe holds the reader.
std::optional<std::filesystem::path> own_clip_document(const records::JobSummary& job,
                                                       const std::filesystem::path& document,
                                                       const std::filesystem::path& jobs);

// The record, falling back to the kept copy and then the newest checkpoint
// when it does not read. A copy counts only when it holds the project of that
// id; a copy of another project is logged and passed over. A missing record,
// or a folder in its place, is NotFound.
ProjectStoreResult<records::Project> load_project(const std::filesystem::path& projects, const core::Uuid& id);

// How a save reaches the disk. A passing save (a running job's progress,
// replaced again moments later) leaves the record and its kept copy to the
// system's writeback instead of waiting for the disk; the move onto the record
// still replaces it whole.
enum class SaveSync { synced, passing };

// Saves the record whole into the folder named by its own id, which must be a
// folder and not a link. The previous record, when it reads, is kept as
// project.json.backup and, at most every ten minutes, as a checkpoint, each
// through a side file like the record; side files a crash left are removed.
ProjectStoreResult<void> save_project_record(const std::filesystem::path& projects, const records::Project& project);

// What a change of one record answers: nothing, or why the record stays as it was.
using ProjectChange = std::function<Status(records::Project&)>;

// Loads, changes and saves one record under that project's lock, so that no
// concurrent change is lost. Answers the record as saved, or the display text
// of the failure (the change's own text when it refuses).
Result<records::Project> update_project(const std::filesystem::path& projects, const core::Uuid& id,
                                        const ProjectChange& change, SaveSync sync = SaveSync::synced);

// Reads the project.json of project `id` with the fallback of load_project.
ProjectStoreResult<records::Project> read_project_file(const std::filesystem::path& record, const core::Uuid& id);
// Reads one file, without fallback.
ProjectStoreResult<records::Project> read_record_at(const std::filesystem::path& file);

// Removes <projects>/<id> with everything in it; a folder already gone is removed.
ProjectStoreResult<void> remove_record_folder(const std::filesystem::path& projects, const core::Uuid& id);

// Removes a deleted project: its job's work folder (only when it is
// <jobs>/<engine_job_id> and no other record names it), <sources>/<id>, then
// its own folder. Clip files are never deleted; one still present is logged.
ProjectStoreResult<void> remove_project_folder(const std::filesystem::path& projects, const records::Project& project,
                                               const std::filesystem::path& jobs, const std::filesystem::path& sources);

// Removes the folders named by `id` alone (<sources>/<id>, then <projects>/<id>)
// when that project's folder holds only another project's copy: nothing the copy
// names is touched.
ProjectStoreResult<void> remove_copied_folder(const std::filesystem::path& projects, const core::Uuid& id,
                                              const std::filesystem::path& sources);

inline constexpr const char* document_elsewhere_text =
    "That clip's document is not a file of its own in this project's work folder, so it was left alone. Run the "
    "project again to make it anew.";

// The spec document of the first clip of that rank, when the project is not
// running and the document is its own; otherwise the sentence that says why not.
Result<std::filesystem::path> find_idle_project_clip(const std::filesystem::path& projects, const core::Uuid& id,
                                                     std::uint64_t rank, const std::filesystem::path& jobs);

// The checkpoints of a checkpoints folder, oldest first.
std::vector<std::filesystem::path> list_checkpoints(const std::filesystem::path& folder);
// The time a checkpoint was made, from its name "<ms>.json"; none for any other name.
std::optional<std::uint64_t> checkpoint_time(const std::filesystem::path& file);

// The failure reason of a job that stopped because the app closed.
inline constexpr const char* interrupted_reason =
    "Interrupted when the app closed. Running it again resumes from the last finished stage.";
inline constexpr const char* still_running_text = "That project is still running.";

}  // namespace quesk::repository
