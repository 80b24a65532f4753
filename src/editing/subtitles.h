#pragma once
// Subtitle files the editor composed, saved where the user chooses, and the
// caption lines it asks to have translated.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.h"
#include "core/result.h"
#include "shell/dialogs.h"

namespace quesk::editing {

inline constexpr std::string_view only_subtitles_text = "Only subtitle files can be saved from here.";
inline constexpr std::string_view link_refused_text = "That file is a link to another one. Choose another name.";

// A file name ending in .srt or .vtt, in any case ("Talk.SRT"; not ".srt").
bool is_subtitle_file(const std::filesystem::path& path);

struct SubtitleFileName {
  std::string name;       // the last component, as it is
  std::string extension;  // "srt" or "vtt"
};
// The subtitle file's name and lowercase extension; none for any other file.
std::optional<SubtitleFileName> subtitle_file_name(const std::filesystem::path& path);

// Asks where to save `contents` and writes it there whole: true when written,
// false when the user cancelled.
Result<bool> save_subtitles(shell::Dialogs& dialogs, const std::string& suggested_name, const std::string& contents);

// The translation service's answer for `lines`; offline, its refusal.
command::Answer translate_lines(const std::filesystem::path& app_data, const std::vector<std::string>& lines,
                                const std::string& into);

}  // namespace quesk::editing
