#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/paths.h"
#include "offline_settings/offline_settings.h"
#include "offline_settings/settings_store.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"

namespace quesk::offline_settings {
namespace {

constexpr std::array<std::string_view, 4> profiles = {"eco", "balanced", "performance", "custom"};

// The five folders in the order they are checked, with the words that name them.
struct Role {
  std::filesystem::path Settings::*member;
  std::string_view name;
};
constexpr std::array<Role, 5> roles = {{{&Settings::workspace, "workspace"},
                                        {&Settings::projects, "projects"},
                                        {&Settings::cache, "cache"},
                                        {&Settings::temp, "temp"},
                                        {&Settings::exports, "exports"}}};

// A folder that a chosen one is compared with, as its links resolve now.
struct Place {
  std::filesystem::path resolved;
  std::string shown;   // as the user or the program wrote it
  std::string called;  // "the projects folder", "QueskCut's folder of fetched media"
  bool may_hold_others = false;
};

std::filesystem::path resolved(const std::filesystem::path& folder) {
  std::error_code error;
  auto real = std::filesystem::weakly_canonical(folder, error);
  return error ? folder.lexically_normal() : real;
}

Place place_of(const std::filesystem::path& folder, std::string called, bool may_hold_others = false) {
  return {resolved(folder), core::display_path(folder), std::move(called), may_hold_others};
}

// Where a folder that is not the user's lies: a folder of the system, or
// another user's home; none for the user's own places. The user's home may
// itself lie in a system folder, and the desktop mounts the user's drives below
// /run/media/<user>.
std::optional<std::string> not_the_users(const std::filesystem::path& real) {
  const auto home = core::home_folder();
  const auto own_home = home ? std::optional(resolved(*home)) : std::nullopt;
  if (own_home && core::lies_inside(real, *own_home)) return std::nullopt;
  const passwd* me = ::getpwuid(::geteuid());
  if (me && core::lies_inside(real, std::filesystem::path("/run/media") / me->pw_name) &&
      !core::same_path(real, std::filesystem::path("/run/media") / me->pw_name))
    return std::nullopt;
  static constexpr std::array<std::string_view, 12> system_folders = {
      "/etc", "/usr", "/bin", "/sbin", "/boot", "/dev", "/proc", "/sys", "/run", "/var", "/srv", "/opt"};
  auto first = real.begin();
  if (first != real.end()) ++first;
  const std::string top = first != real.end() ? "/" + first->string() : std::string();
  const bool system = std::find(system_folders.begin(), system_folders.end(), top) != system_folders.end() ||
                      top.starts_with("/lib");
  if (system) return core::same_path(real, top) ? "that is a folder of the system." : "it lies inside " + top + ", a folder of the system.";
  std::optional<std::string> others;
  ::setpwent();
  while (const passwd* user = ::getpwent()) {
    if (user->pw_uid == ::geteuid() || !user->pw_dir || !*user->pw_dir) continue;
    const auto their_home = resolved(user->pw_dir);
    // A system account's home of "/" or one holding the user's own is no place of theirs alone.
    if (core::same_path(their_home, "/") || (own_home && core::lies_inside(*own_home, their_home))) continue;
    if (core::same_path(real, their_home)) {
      others = "that is the home folder of " + std::string(user->pw_name) + ", another user.";
      break;
    }
    if (core::lies_inside(real, their_home)) {
      others = "it lies inside " + core::display_path(their_home) + ", the home folder of " + user->pw_name +
               ", another user.";
      break;
    }
  }
  ::endpwent();
  return others;
}

// The sentence that refuses `folder` for a role, or none when it may serve.
// Every folder of the program is granted to the page or written by the
// engine, so none may be the whole disk, the home folder, a folder that holds
// the program's private files, or a folder that another role already uses;
// only the workspace holds other folders.
std::optional<std::string> misplaced(const Role& role, const std::filesystem::path& folder,
                                     const std::filesystem::path& app_data, const std::vector<Place>& taken) {
  const std::string refused =
      "The " + std::string(role.name) + " folder cannot be " + core::display_path(folder) + ": ";
  const auto real = resolved(folder);
  if (core::same_path(real, "/")) return refused + "that is the root of the file system.";
  if (const auto home = core::home_folder(); home && core::same_path(real, resolved(*home)))
    return refused + "that is your home folder itself.";
  if (auto elsewhere = not_the_users(real)) return refused + *elsewhere + " Choose a folder of your own.";
  const auto data = resolved(app_data);
  if (core::same_path(real, data)) {
    if (role.member != &Settings::workspace) return refused + "that is QueskCut's own data folder.";
  } else if (core::lies_inside(data, real)) {
    return refused + "it holds QueskCut's own data folder " + core::display_path(app_data) + ".";
  }
  const std::array<Place, 3> fixed = {place_of(app_data / "local", "QueskCut's private store"),
                                      place_of(app_data / "media", "QueskCut's folder of fetched media"),
                                      place_of(app_data / "brand", "QueskCut's folder of brand files")};
  for (const auto& place : fixed) {
    if (core::same_path(real, place.resolved)) return refused + "that is " + place.called + ".";
    if (core::lies_inside(real, place.resolved))
      return refused + "it lies inside " + place.shown + ", " + place.called + ".";
  }
  for (const auto& place : taken) {
    if (core::same_path(real, place.resolved)) return refused + "that is already " + place.called + ".";
  }
  for (const auto& place : taken) {
    if (core::lies_inside(real, place.resolved) && !place.may_hold_others)
      return refused + "it lies inside " + place.shown + ", " + place.called + ".";
    if (core::lies_inside(place.resolved, real)) return refused + "it holds " + place.shown + ", " + place.called + ".";
  }
  return std::nullopt;
}

// Each folder must be absolute, in a place of its own, creatable and
// writable. The folders checked before a failing one stay on disk.
Status check_folders(const SettingsInUse& in_use, const Settings& wanted) {
  std::vector<Place> taken;
  for (const auto& role : roles) {
    const auto& folder = wanted.*role.member;
    if (!core::is_absolute_path(folder.native())) return Error{"Choose absolute directory paths."};
    if (auto refused = misplaced(role, folder, in_use.app_data, taken)) return Error{std::move(*refused)};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Error{core::writing_failure_text(folder, error)};
    if (auto written = core::check_writable(folder); !written) return written;
    const bool workspace = role.member == &Settings::workspace;
    taken.push_back(place_of(folder, "the " + std::string(role.name) + " folder", workspace));
    if (workspace) {
      taken.push_back(place_of(folder / "jobs", "the jobs folder of the workspace"));
      taken.push_back(place_of(folder / "sources", "the sources folder of the workspace"));
    }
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
  if (auto checked = check_folders(in_use, wanted); !checked) return checked;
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
