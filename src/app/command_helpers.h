#pragma once
// Small rules that the commands of several subsystems share: file names of
// subtitles, values read from documents, the clips a change to all clips
// reaches, and a fetched sound's name in its project.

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

// A file name ending in .srt or .vtt, in any case ("Talk.SRT"; not ".srt").
bool is_subtitle_file(const std::filesystem::path& path);

struct SubtitleFileName {
  std::string name;       // the last component, as it is
  std::string extension;  // "srt" or "vtt"
};
// The subtitle file's name and lowercase extension; none for any other file.
std::optional<SubtitleFileName> subtitle_file_name(const std::filesystem::path& path);

// Each value's `key` text, or an empty text where it has none.
std::vector<std::string> collect_key_members(const std::vector<json::Value>& values);

// Names a fetched sound in its project and answers the media record so named.
Result<records::ProjectMedia> update_project_for_sound(const std::filesystem::path& library_root,
                                                       const core::Uuid& project_id, records::ProjectMedia media,
                                                       std::string name);

}  // namespace quesk::app
