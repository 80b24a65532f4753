#include "repository/recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "core/clock.h"
#include "core/files.h"
#include "core/unicode.h"
#include "repository/project_store.h"
#include "repository/store_internal.h"

namespace quesk::repository {

namespace fs = std::filesystem;
using records::Project;

namespace {

// A file name may hold 255 bytes on Linux; the name part leaves room for " <ms>.json".
constexpr std::size_t copy_name_bytes = 200;

struct Candidate {
  RecoveryKind kind;
  fs::path path;
};

struct Described {
  RecoveryPoint point;
  Project project;
};

// The record, its kept copy, then every "*.json" of checkpoints in listing order;
// only those that are regular files.
std::vector<Candidate> list_recovery_sources(const fs::path& record) {
  std::vector<Candidate> candidates = {{RecoveryKind::current, record},
                                       {RecoveryKind::backup, detail::backup_path(record)}};
  std::error_code error;
  for (fs::directory_iterator it(detail::checkpoints_folder(record), error), end; !error && it != end;
       it.increment(error)) {
    if (detail::extension_of(it->path().filename().native()) == "json")
      candidates.push_back({RecoveryKind::checkpoint, it->path()});
  }
  std::erase_if(candidates, [](const Candidate& candidate) {
    std::error_code ignored;
    return !fs::is_regular_file(candidate.path, ignored);
  });
  return candidates;
}

// Unix milliseconds of the last change of a file; 0 when unknown or before 1970.
std::uint64_t modified_ms(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1'000'000;
}

// A point is offered only for a copy of this project: one of another project,
// put into this folder by hand, would be saved under the wrong id.
std::optional<Described> describe(const Candidate& candidate, const core::Uuid& id) {
  auto project = read_record_at(candidate.path);
  if (!project || project->id != id) return std::nullopt;
  const std::string name = candidate.path.filename().native();
  const auto time = detail::time_from_stem(std::string_view(name).substr(0, name.rfind('.')));
  RecoveryPoint point{candidate.kind, time ? *time : modified_ms(candidate.path), project->name, project->clips.size(),
                      project->job.state};
  return Described{std::move(point), std::move(project).value()};
}

// Letters, digits and spaces of the project's name, "-" for anything else;
// "project" when the name holds no letter or digit.
std::string copy_name(std::string_view project_name) {
  std::string name;
  bool meaningful = false;
  for (const char32_t c : core::code_points(project_name)) {
    const bool kept = core::is_letter_or_digit(c);
    std::string encoded;
    core::append_utf8(encoded, kept || c == U' ' ? c : U'-');
    if (name.size() + encoded.size() > copy_name_bytes) break;
    name += encoded;
    meaningful = meaningful || kept;
  }
  return meaningful ? std::string(core::trim_white_space(name)) : "project";
}

}  // namespace

Result<std::vector<RecoveryPoint>> recovery_points(const fs::path& projects, const core::Uuid& id) {
  std::vector<RecoveryPoint> points;
  std::optional<Project> current;
  std::vector<std::pair<RecoveryPoint, Project>> copies;
  for (const auto& candidate : list_recovery_sources(project_record_path(projects, id))) {
    auto described = describe(candidate, id);
    if (!described) continue;
    if (candidate.kind == RecoveryKind::current) {
      current = described->project;
      points.push_back(std::move(described->point));
    } else {
      copies.emplace_back(std::move(described->point), std::move(described->project));
    }
  }
  // A copy that holds what the project already is would go back to where it is,
  // and one taken while a run went on only to a stopped run with less than now.
  // With no readable record every copy is offered.
  for (auto& [point, project] : copies) {
    if (!current || (project != *current && records::is_end_state(project.job.state)))
      points.push_back(std::move(point));
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const RecoveryPoint& a, const RecoveryPoint& b) { return a.at_ms > b.at_ms; });
  return points;
}

Result<Project> restore_recovery_point(const fs::path& projects, const core::Uuid& id, std::uint64_t at_ms) {
  const auto lock = detail::lock_project(id);
  const auto record = project_record_path(projects, id);
  const Error no_such = ProjectStoreError::not_found(id).to_error();

  std::error_code error;
  if (fs::is_regular_file(record, error)) {
    const auto current = read_project_file(record, id);
    if (current && !records::is_end_state(current->job.state)) return Error{still_running_text};
  }

  std::optional<Project> chosen;
  for (const auto& candidate : list_recovery_sources(record)) {
    if (candidate.kind == RecoveryKind::current) continue;
    auto described = describe(candidate, id);
    if (described && described->point.at_ms == at_ms) {
      chosen = std::move(described->project);
      break;
    }
  }
  if (!chosen) return no_such;

  // No run goes on for a restored record: a job it shows unfinished would wait forever.
  if (!records::is_end_state(chosen->job.state)) {
    chosen->job.state = records::JobState::cancelled;
    chosen->job.failure_reason = interrupted_reason;
  }
  if (auto saved = detail::save_locked(projects, *chosen); !saved) return saved.error().to_error();
  return std::move(*chosen);
}

Result<fs::path> save_recovery_copy(const fs::path& projects, const fs::path& app_data, const core::Uuid& id) {
  const auto project = load_project(projects, id);
  if (!project) return project.error().to_error();

  const fs::path copies = app_data / "copies";
  const fs::path copy = copies / (copy_name(project->name) + " " + std::to_string(core::now_ms()) + ".json");
  std::error_code error;
  fs::create_directories(copies, error);
  if (error) return ProjectStoreError::io("make the folder for the copy", copies, error).to_error();
  const auto bytes = records::write_project_record_pretty(*project);
  if (!bytes) return ProjectStoreError::corrupt(copy, bytes.error()).to_error();
  if (const auto failed = core::write_whole(copy, *bytes))
    return ProjectStoreError::io("write the copy", copy, failed).to_error();
  return copy;
}

}  // namespace quesk::repository
