#pragma once
// Small rules that the commands of several subsystems share: media file
// paths, values read from documents, and a fetched sound's name in its project.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/project.h"

namespace quesk::app {

// The absolute path with every link resolved, only when it names a regular file.
std::optional<std::filesystem::path> canonicalize_path(const std::filesystem::path& path);

// Each value's `key` text, or an empty text where it has none.
std::vector<std::string> collect_key_members(const std::vector<json::Value>& values);

// Names a fetched sound in its project and answers the media record so named.
Result<records::ProjectMedia> update_project_for_sound(const std::filesystem::path& library_root,
                                                       const core::Uuid& project_id, records::ProjectMedia media,
                                                       std::string name);

}  // namespace quesk::app
