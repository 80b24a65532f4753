#pragma once
// Small rules that the commands of several subsystems share: file names of
// subtitles, and values read from documents.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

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

}  // namespace quesk::app
