/*
 * Deletes a project's download folder, then saves the record with the source marked as removed.
 * The refusals come before the deletion and the save comes after it, so a failed removal leaves
 * the record as it was.
 */
#include "jobs/downloaded_source.h"

#include <filesystem>
#include <system_error>

#include "core/clock.h"
#include "core/paths.h"
#include "repository/project_store.h"

namespace quesk::jobs {

Result<records::Project> remove_downloaded_source(JobContext& context, const core::Uuid& id) {
  const auto& root = context.paths.library_root;
  auto project = repository::load_project(root, id);
  if (!project) return Error{project.error().display()};
  const auto download_folder = context.paths.engine.tools.sources_dir / id.to_string();
  if (!project->source_url) return Error{"That recording is your own file. QueskCut will not delete it."};
  if (!records::is_end_state(project->job.state)) return Error{"That project is still running."};
  // An empty path passes, as it names no file that could lie elsewhere.
  if (!project->source_path.empty() && !core::lies_inside(project->source_path, download_folder)) {
    return Error{"That file is not one QueskCut downloaded."};
  }
  std::error_code error;
  // A folder already gone is no error: the record is still marked, so the call can be repeated.
  if (std::filesystem::is_directory(download_folder, error)) {
    std::filesystem::remove_all(download_folder, error);
    if (error) return Error{error.message()};
  }
  project->source_removed_at_ms = core::now_ms();
  project->poster_path.reset();
  if (auto saved = repository::save_project_record(root, *project); !saved) return Error{saved.error().display()};
  return *project;
}

}  // namespace quesk::jobs
