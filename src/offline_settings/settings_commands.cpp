#include <algorithm>
#include <array>

#include "core/files.h"
#include "core/paths.h"
#include "offline_settings/offline_settings.h"
#include "offline_settings/settings_store.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"

namespace quesk::offline_settings {
namespace {

constexpr std::array<std::string_view, 4> profiles = {"eco", "balanced", "performance", "custom"};

// Each folder must be absolute, creatable and writable. The folders checked
// before a failing one stay on disk.
Status check_folders(const Settings& wanted) {
  for (const auto* folder : {&wanted.workspace, &wanted.projects, &wanted.cache, &wanted.temp, &wanted.exports}) {
    if (!core::is_absolute_path(folder->native())) return Error{"Choose absolute directory paths."};
    if (auto created = core::create_folders(*folder); !created) return created;
    if (auto written = core::check_writable(*folder); !written) return written;
  }
  return {};
}

// Every readable record in use must be free to go to the new projects folder:
// nothing there yet, or the same bytes. Nothing is copied.
Status check_destinations(const std::filesystem::path& in_use, const std::filesystem::path& destination) {
  const auto records = repository::list_project_folders(in_use);
  if (!records) return records.error().to_error();
  for (const auto& project : *records) {
    const auto current = repository::project_record_path(in_use, project.id);
    const auto target = repository::project_record_path(destination, project.id);
    if (core::same_path(current, target)) continue;
    if (auto created = core::create_folders(target.parent_path()); !created) return created;
    std::error_code error;
    if (!std::filesystem::exists(target, error)) continue;  // unreadable metadata counts as free too
    const auto there = core::read_file(target);
    if (!there) return Error{there.error()};
    const auto here = core::read_file(current);
    if (!here) return Error{here.error()};
    if (*there != *here)
      return Error{"The destination already contains a different project record. Choose an empty directory."};
  }
  return {};
}

}  // namespace

Status offline_save_settings(const SettingsInUse& in_use, const Settings& wanted) {
  if (in_use.work_pending) return Error{"Finish or cancel queued work before changing directories."};
  if (std::find(profiles.begin(), profiles.end(), wanted.profile) == profiles.end())
    return Error{"Choose a supported performance profile."};
  if (auto checked = check_folders(wanted); !checked) return checked;
  if (auto checked = check_destinations(in_use.projects, wanted.projects); !checked) return checked;

  const auto stored = load_settings(in_use.app_data);
  if (!stored) return Error{stored.error()};
  // The folder whose records the next start carries over: one already
  // pending is still the folder in use, never what the page sent.
  Settings record = wanted;
  record.previous_projects = stored->previous_projects ? stored->previous_projects : stored->projects;
  return store_settings(record, in_use.app_data);
}

}  // namespace quesk::offline_settings
