/*
 * Opens a clip for editing: finds it by rank in its project, reads its spec document from the
 * job's work folder and builds the editor's document from it. On the way, the files the spec names
 * are granted to the page, but only those that resolve to a file the project itself lists. Both
 * sides are compared as canonical paths, so different spellings of one file still match. A refused
 * grant is logged and does not stop the clip from opening.
 */
#include "editing/clip_spec.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "editor/clip_document.h"
#include "editor/document_values.h"
#include "repository/project_store.h"

namespace quesk::editing {

namespace {

constexpr std::string_view target = "quesk::editing";

// canonical needs the path to exist, so a missing file gives none, the same as one that cannot be
// reached.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

// Empty paths and files that no longer exist are left out, so the list may be shorter than what
// the project names.
std::vector<std::filesystem::path> project_files(const records::Project& project) {
  std::vector<std::filesystem::path> files;
  const auto add = [&](const std::filesystem::path& path) {
    if (path.empty()) return;
    if (auto file = resolved(path)) files.push_back(std::move(*file));
  };
  add(project.source_path);
  for (const auto& media : project.media) {
    add(media.path);
    if (media.proxy_path) add(*media.proxy_path);
    if (media.thumbnails_path) add(*media.thumbnails_path);
  }
  return files;
}

// lstat looks at the name itself, not at what it points to. A name that cannot be looked at counts
// as a link, and so is not granted.
bool named_through_link(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode);
}

}  // namespace

void grant_project_files(const records::Project& project, const json::Value& spec, const GrantFile& grant) {
  const auto own = project_files(project);
  for (const auto& text : editor::clip_document_file_paths(spec)) {
    const std::filesystem::path named(text);
    const auto file = resolved(named);
    // The link check needs the path as the spec wrote it, because in the resolved one the links
    // are already followed.
    if (!file || named_through_link(named) || !editor::names_regular_file(*file)) continue;
    const auto display = core::display_path(*file);
    if (std::find(own.begin(), own.end(), *file) == own.end()) {
      core::log_warn(target, "a borrowed file could not be granted",
                     {{"path", display}, {"error", "it is not one of this project's files"}});
      continue;
    }
    if (auto granted = grant(*file); !granted)
      core::log_warn(target, "a borrowed file could not be granted", {{"path", display}, {"error", granted.error()}});
  }
}

Result<json::Value> clip_spec(const std::filesystem::path& projects, const std::filesystem::path& jobs,
                              const core::Uuid& id, std::uint64_t rank, const GrantFile& grant) {
  auto project = repository::load_project(projects, id);
  if (!project) return Error{project.error().display()};
  const auto clip = std::find_if(project->clips.begin(), project->clips.end(),
                                 [rank](const records::Clip& c) { return c.rank == rank; });
  if (clip == project->clips.end())
    return Error{"There is no clip ranked " + std::to_string(rank) + " in this project."};
  if (!clip->spec_path) return Error{"That clip was made before QueskCut could edit one. Run the project again."};

  // Inside the job's own work folder, so the work folder is its own too.
  const auto document = repository::own_clip_document(project->job, *clip->spec_path, jobs);
  if (!document) return Error{repository::document_elsewhere_text};

  std::string bytes;
  if (const auto error = core::read_whole(*document, bytes))
    return Error{"that clip's document could not be read: " + core::display_os_error(error)};
  auto spec = json::parse_value(bytes);
  if (!spec) return Error{"that clip's document is damaged: " + spec.error()};

  // The audio document is optional: when it is missing or damaged, a null pointer is passed on and
  // the clip still opens.
  std::optional<json::Value> audio;
  if (auto audio_bytes = core::read_file(project->job.working_directory / "audio.json"))
    if (auto parsed = json::parse_value(*audio_bytes)) audio = std::move(*parsed);

  // Comes after the spec was read and parsed, so a damaged document grants nothing.
  grant_project_files(*project, *spec, grant);
  return editor::build_clip_document(*project, rank, *spec, audio ? &*audio : nullptr);
}

}  // namespace quesk::editing
