/*
 * Resolves media paths to real files, pulls `key` texts out of JSON values and renames a sound in
 * its stored project. The three functions are independent and keep no state between calls.
 */
#include "app/command_helpers.h"

#include <algorithm>
#include <system_error>

#include "repository/project_store.h"

namespace quesk::app {

namespace fs = std::filesystem;

std::optional<fs::path> canonicalize_path(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  // A missing path already fails in canonical, while a folder resolves and fails here. Both give
  // nullopt, without an exception.
  if (error || !fs::is_regular_file(canonical, error) || error) return std::nullopt;
  return canonical;
}

std::vector<std::string> collect_key_members(const std::vector<json::Value>& values) {
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const auto& value : values) {
    const json::Value* key = value.is_object() && value.contains("key") ? &value["key"] : nullptr;
    // The empty text holds the place of a missing key, so that result i still belongs to value i.
    keys.push_back(key && key->is_string() ? key->get<std::string>() : std::string());
  }
  return keys;
}

Result<records::ProjectMedia> update_project_for_sound(const fs::path& library_root, const core::Uuid& project_id,
                                                       records::ProjectMedia media, std::string name) {
  auto saved = repository::update_project(library_root, project_id, [&](records::Project& project) -> Status {
    const auto item = std::find_if(project.media.begin(), project.media.end(),
                                   [&](const records::ProjectMedia& known) { return known.id == media.id; });
    // A sound the project doesn't list is no error: the returned record carries the new name all
    // the same.
    if (item != project.media.end()) item->name = name;
    return {};
  });
  if (!saved) return Error{saved.error()};
  media.name = std::move(name);
  return media;
}

}  // namespace quesk::app
