/*
 * Loads and stores the storage settings, acts on them at start-up and turns the chosen profile
 * into a thread count. Reading falls back to the defaults, and a pending carry-over is the one
 * start-up step that writes the record back. The pending state lives in the record itself, so it
 * survives until a carry-over has gone through to its end.
 */
#include <unistd.h>

#include <algorithm>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "library/store.h"
#include "offline_settings/offline_settings.h"
#include "offline_settings/settings_store.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"
#include "repository/project_store_error.h"

namespace quesk::offline_settings {

Settings default_settings(const std::filesystem::path& app_data) {
  Settings settings;
  settings.workspace = app_data;
  settings.projects = app_data / "library";
  settings.cache = app_data / "models";
  settings.temp = app_data / "temporary";
  settings.exports = app_data / "exports";
  return settings;
}

Result<Settings> load_settings(const std::filesystem::path& app_data) {
  const auto store = library::open_document_store(app_data / "local");
  if (!store) return Error{store.error()};
  const auto preferences = library::repository_read(*store, "preferences", {});
  if (!preferences) return Error{preferences.error()};

  const json::Value* processing = nullptr;
  if (preferences->is_object()) {
    if (const auto member = preferences->find("processing"); member != preferences->end()) processing = &*member;
  }
  // Preferences that are not an object, a missing member and a stored null all give the defaults.
  // A member that is there but cannot be read is an error instead, so damaged settings are not
  // silently swapped for default folders.
  if (!processing || processing->is_null()) return default_settings(app_data);

  auto settings = json::read_from_value<Settings>(*processing);
  if (!settings) return Error{"The stored storage settings could not be read: " + settings.error() + "."};
  return settings;
}

// The record is turned into JSON before the store is opened, so one that cannot be converted
// leaves the stored preferences untouched. Folders and profile are not checked here; that is up to
// the caller.
Status store_settings(const Settings& settings, const std::filesystem::path& app_data) {
  const auto value = json::to_json_value(settings);
  if (!value) return Error{value.error()};
  const auto store = library::open_document_store(app_data / "local");
  if (!store) return Error{store.error()};
  const auto written = library::write_processing_settings(*store, *value);
  if (!written) return Error{written.error()};
  return {};
}

Status open_library(Settings& settings, const std::filesystem::path& app_data) {
  if (!settings.previous_projects) return {};
  // The previous folder is created too, so one deleted since the last run is listed as an existing
  // empty folder.
  for (const auto* folder : {&*settings.previous_projects, &settings.projects}) {
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) return repository::ProjectStoreError::io("create the library directory", *folder, error).to_error();
  }
  const auto records = repository::list_project_folders(*settings.previous_projects);
  if (!records) return records.error().to_error();
  for (const auto& project : *records) {
    // The first failure returns with `previous_projects` still set, in memory and in the store, so
    // a later start goes through the whole list again.
    if (auto saved = repository::save_project_record(settings.projects, project); !saved)
      return saved.error().to_error();
  }
  core::log_info("quesk_desktop::offline_settings", "carried project records over",
                 {{"from", core::display_path(*settings.previous_projects)},
                  {"to", core::display_path(settings.projects)},
                  {"records", std::to_string(records->size())}});
  settings.previous_projects.reset();
  return store_settings(settings, app_data);
}

Result<WorkFolders> prepare_work_folders(const Settings& settings) {
  const WorkFolders folders{settings.cache, settings.workspace / "jobs", settings.workspace / "sources"};
  for (const auto* folder :
       {&settings.projects, &settings.cache, &settings.temp, &settings.exports, &folders.jobs, &folders.sources}) {
    if (auto created = core::create_folders(*folder); !created) return Error{created.error()};
  }
  return folders;
}

std::uint64_t thread_count(const Settings& settings, std::uint64_t logical_processors) {
  const std::uint64_t n = std::max<std::uint64_t>(logical_processors, 1);
  if (settings.profile == "performance") return n;
  if (settings.profile == "custom") return settings.custom_threads == 0 ? 1 : std::min(settings.custom_threads, n);
  if (settings.profile == "eco") return std::max<std::uint64_t>(n / 4, 1);
  // "balanced" and any unknown stored text end here. With 6 processors this gives 3 and "eco"
  // gives 6 / 4 = 1; with 2, "eco" would come to 0 and is raised to 1. A custom count of 12 on 8
  // processors is cut to 8.
  return std::max<std::uint64_t>(n / 2, 1);
}

std::uint64_t logical_cpu_count(const Settings& settings) {
  // sysconf answers -1 on failure, which must not reach the unsigned cast; it counts as one
  // processor.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return thread_count(settings, online > 0 ? static_cast<std::uint64_t>(online) : 1);
}

}  // namespace quesk::offline_settings
