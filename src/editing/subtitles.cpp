/*
 * Saves composed subtitle text where the user chooses, and hands caption lines to the translation
 * route. A save checks the suggested name, asks for a path, then checks that path again before
 * writing. Both checks go from the last path component to its extension to a lowercase comparison,
 * so the dialog's filter and the final test agree on what a subtitle file is.
 */
#include "editing/subtitles.h"

#include <sys/stat.h>

#include <algorithm>
#include <future>

#include "core/files.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "library/store_commands.h"

namespace quesk::editing {

namespace fs = std::filesystem;

namespace {

// The last component; a trailing separator does not end the path.
std::string last_component(const fs::path& path) {
  fs::path name = path.filename();
  // "subs/Talk.srt/" has an empty filename, so the parent's is taken and gives "Talk.srt"; the
  // root "/" has no relative part and keeps the empty name.
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  return name.string();
}

// After the last full stop of the last component. A name whose only full stop
// comes first (".srt") has none, and neither has "..".
std::optional<std::string> extension_of(const std::string& component) {
  if (component == "..") return std::nullopt;
  const auto dot = component.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

std::string ascii_lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

bool is_valid_text(std::string_view bytes) { return core::valid_text(bytes) == bytes; }

bool is_link(const fs::path& path) {
  struct stat info {};
  // lstat describes the link itself, not its target. It fails for a path that does not exist yet,
  // which counts as no link, so a new name passes.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

bool is_subtitle_file(const fs::path& path) {
  const auto extension = extension_of(last_component(path));
  if (!extension || !is_valid_text(*extension)) return false;
  const std::string lower = ascii_lowercase(*extension);
  return lower == "srt" || lower == "vtt";
}

std::optional<SubtitleFileName> subtitle_file_name(const fs::path& path) {
  std::string name = last_component(path);
  if (!is_valid_text(name) || !is_subtitle_file(path)) return std::nullopt;
  // An extension is certain here, because is_subtitle_file has just passed for the same last
  // component.
  std::string extension = ascii_lowercase(*extension_of(name));
  return SubtitleFileName{std::move(name), std::move(extension)};
}

Result<bool> save_subtitles(shell::Dialogs& dialogs, const std::string& suggested_name, const std::string& contents) {
  const auto named = subtitle_file_name(suggested_name);
  if (!named) return Error{std::string(only_subtitles_text)};
  shell::SaveDialogOptions options;
  options.filters.push_back({"Subtitles", {named->extension}});
  options.default_path = named->name;
  std::promise<Result<std::optional<fs::path>>> chosen;
  dialogs.save(options, [&chosen](Result<std::optional<fs::path>> answer) { chosen.set_value(std::move(answer)); });
  // Blocks until the callback answers, so `chosen` outlives its use there. Calling this on a
  // thread the dialog needs for its answer would wait forever.
  auto answer = chosen.get_future().get();
  if (!answer) return Error{answer.error()};
  if (!*answer) return false;
  const fs::path& path = **answer;
  // The user may have typed another name, which the check of the suggested one does not cover.
  if (!is_subtitle_file(path)) return Error{std::string(only_subtitles_text)};
  if (is_link(path)) return Error{std::string(link_refused_text)};
  // Written beside it and renamed over it, so that a failed write leaves the old file whole.
  if (const auto error = core::replace_whole(path, contents)) return Error{core::display_os_error(error)};
  return true;
}

command::Answer translate_lines(const fs::path& app_data, const std::vector<std::string>& lines,
                                const std::string& into) {
  return library::answer_store_route(app_data, {library::Method::post, "intelligence/translate", {}},
                                     json::Value{{"into", into}, {"lines", lines}});
}

}  // namespace quesk::editing
