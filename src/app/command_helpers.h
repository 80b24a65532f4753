#pragma once
// Small rules that the commands of several subsystems share: file names of
// subtitles, media and brand files, values read from documents, the body of
// a run quote, the clips a change to all clips reaches, and a fetched
// sound's name in its project.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "records/job_options.h"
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

// "image", "audio" or "video" by the file's extension; unknown ones are video.
std::string classify_media_file(const std::filesystem::path& path);

// A name for a file copied into a brand kit: no separators, no leading dots,
// trimmed; "file" when nothing usable is left.
std::string brand_kit_file_name(std::string_view text);

// Without full stops and spaces at either end.
std::string_view trim_dots_and_spaces(std::string_view text);

// The absolute path with every link resolved, only when it names a regular file.
std::optional<std::filesystem::path> canonicalize_path(const std::filesystem::path& path);

// The non-negative whole numbers of the value's `beats_ms` array, in order.
std::vector<std::uint64_t> read_beats_ms(const json::Value& value);

// Each value's `key` text, or an empty text where it has none.
std::vector<std::string> collect_key_members(const std::vector<json::Value>& values);

// What a run of that length with these options is quoted by.
json::Value quote_request_body(std::uint64_t source_duration_ms, const records::JobOptions& options);

// Names a fetched sound in its project and answers the media record so named.
Result<records::ProjectMedia> update_project_for_sound(const std::filesystem::path& library_root,
                                                       const core::Uuid& project_id, records::ProjectMedia media,
                                                       std::string name);

}  // namespace quesk::app
