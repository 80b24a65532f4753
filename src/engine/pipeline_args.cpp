/*
 * Translates a project's stored options into the engine's pipeline arguments and writes the
 * chapters file those arguments point to. build_pipeline_args only reads the project, while
 * write_source_chapters does the writing; both use chapters_file and the same test for empty
 * chapters, so that the option and the file go together. Options left unset or blank are mostly
 * left out of the command line. safe_file_stem stands apart and reduces a title to a plain file
 * name.
 */
#include "engine/pipeline_args.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>

#include "core/files.h"
#include "core/json_record.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "engine/run.h"
#include "records/engine_command_line.h"

namespace quesk::engine {
namespace {

namespace option = records::pipeline_option;

// Counts kept characters, which are also bytes because only ASCII is kept.
constexpr std::size_t max_stem_length = 64;

std::filesystem::path chapters_file(const records::Project& project) {
  return project.job.working_directory / "source-chapters.json";
}

// The shortest digits that read back to the same number, in plain notation:
// 1 is "1", 0.75 is "0.75", 1e-7 is "0.0000001".
std::string float_arg(double value) {
  // Plain notation can be long: 1e300 alone takes 301 digits. The buffer holds the longest double,
  // so the error code is not looked at.
  char buffer[512];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, written.ptr);
}

// An empty list gives an empty text, so callers test for that before adding the option.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    out += texts[i];
  }
  return out;
}

std::string joined_ranges(const std::vector<records::ClipRange>& ranges) {
  std::vector<std::string> texts;
  // Ranges 1000 to 5000 and 9000 to 12000 become "1000-5000,9000-12000".
  for (const auto& range : ranges) texts.push_back(std::to_string(range.start_ms) + "-" + std::to_string(range.end_ms));
  return joined(texts);
}

// The trimmed text of an option that counts only when it holds something.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view kept = core::trim_white_space(*text);
  if (kept.empty()) return std::nullopt;
  // Copied, because the view leads into the caller's text.
  return std::string(kept);
}

std::string clip_count_arg(const records::JobOptions& options) {
  // A full-length clip or combined ranges can give only one clip, so the stored count is passed
  // over: with clip_count 5 and two ranges, combining gives "1", otherwise "5". Combining without
  // any range changes nothing.
  const bool one_clip = options.clip_length == "full" || (options.combine_clip_ranges && !options.clip_ranges.empty());
  return one_clip ? "1" : std::to_string(options.clip_count);
}

}  // namespace

std::vector<std::string> build_pipeline_args(const records::Project& project) {
  const records::JobOptions& o = project.options;
  // Absolute, so that the engine reads each as the path it is wherever it runs.
  std::vector<std::string> args{"pipeline", core::display_path(absolute_path(project.source_path))};
  const auto add = [&](std::string_view name, std::string value) { push_arg_value(args, name, std::move(value)); };
  const auto flag = [&](std::string_view name) { args.push_back("--" + std::string(name)); };

  add(option::output, core::display_path(absolute_path(project.job.working_directory)));
  add(option::preset, o.preset);
  add(option::caption_style, o.caption_style);
  add(option::pace, o.pace);
  // Always this name: the stored `model` choice does not reach the engine.
  add(option::model, "large-v3");
  add(option::count, clip_count_arg(o));
  add(option::length, o.clip_length);
  // Must stay the same test as in write_source_chapters, or the engine would be pointed at a file
  // that was not written.
  if (!project.source_chapters.empty()) add(option::chapters, core::display_path(chapters_file(project)));
  if (!o.aspect_ratios.empty()) add(option::aspect, joined(o.aspect_ratios));
  if (!o.clip_ranges.empty()) {
    add(option::span, joined_ranges(o.clip_ranges));
    // Sent only along with ranges, in step with clip_count_arg.
    if (o.combine_clip_ranges) flag(option::combine_spans);
  }
  if (const auto layout = trimmed(o.layout)) add(option::layout, *layout);
  if (o.pin_first_speaker) flag(option::pin_first_speaker);
  // An absent list and an empty one both leave the option out.
  if (o.allowed_layouts && !o.allowed_layouts->empty()) add(option::allowed_layouts, joined(*o.allowed_layouts));
  if (const auto language = trimmed(o.language)) add(option::language, *language);
  if (!o.translate.empty()) add(option::translate, joined(o.translate));
  if (const auto prompt = trimmed(o.prompt)) add(option::prompt, *prompt);
  // For these brand values being set is enough: they are neither trimmed nor tested for blanks,
  // unlike layout or prompt.
  if (o.brand_highlight) add(option::brand_highlight, *o.brand_highlight);
  if (o.brand_text) add(option::brand_text, *o.brand_text);
  if (o.brand_outline) add(option::brand_outline, *o.brand_outline);
  // Three states: unset leaves the option out, while a stored false is sent as "false".
  if (o.brand_uppercase) add(option::brand_uppercase, *o.brand_uppercase ? "true" : "false");
  if (o.brand_scale) add(option::brand_scale, float_arg(*o.brand_scale));
  // Corner, scale and opacity are sent only along with a logo; a blank path drops all four. Music
  // below works the same way.
  if (const auto logo = trimmed(o.brand_logo_path)) {
    add(option::logo, *logo);
    if (o.brand_logo_corner) add(option::logo_corner, *o.brand_logo_corner);
    if (o.brand_logo_scale) add(option::logo_scale, float_arg(*o.brand_logo_scale));
    if (o.brand_logo_opacity) add(option::logo_opacity, float_arg(*o.brand_logo_opacity));
  }
  if (const auto music = trimmed(o.brand_music_path)) {
    add(option::music, *music);
    if (o.brand_music_gain) add(option::music_gain, float_arg(*o.brand_music_gain));
    // Unset does not equal false, so the flag goes out only when ducking was expressly turned off.
    if (o.brand_ducking == false) flag(option::no_ducking);
  }
  // Here too unset counts as off, and the seconds are then left out even if they are stored.
  if (o.brand_hook_card == true) {
    flag(option::hook_card);
    if (o.brand_hook_seconds) add(option::hook_seconds, float_arg(*o.brand_hook_seconds));
  }
  // The first three flags turn something off, so they are sent when the option is false; preview
  // is sent when it is true.
  if (!o.subject_tracking) flag(option::no_subject_tracking);
  if (!o.captions) flag(option::no_captions);
  if (!o.transcribe) flag(option::no_transcription);
  if (o.preview) flag(option::preview);
  // From here on the arguments are the same for every project.
  flag(option::first_pass);
  add(option::format, "json");
  flag(option::log_json);
  flag(option::exit_with_parent);
  return args;
}

Status write_source_chapters(const records::Project& project) {
  // Nothing is touched on disk, so a file from an earlier run stays, but no option names it.
  if (project.source_chapters.empty()) return {};
  const auto file = chapters_file(project);
  std::string bytes;
  if (auto written = json::write_compact(project.source_chapters, bytes); !written)
    return Error{"could not write " + core::display_path(file) + ": " + written.error()};
  std::error_code error;
  std::filesystem::create_directories(project.job.working_directory, error);
  // Written only when the folder is there; the one error variable lets the check below cover both
  // steps.
  if (!error) error = core::write_whole(file, bytes, {.sync = false});
  if (error) return Error{"could not write " + core::display_path(file) + ": " + core::display_os_error(error)};
  return {};
}

std::string safe_file_stem(std::string_view title) {
  std::string stem;
  for (const char c : title) {
    // Dropped characters do not count towards the limit, so a long title can still fill all 64
    // places.
    if (stem.size() == max_stem_length) break;
    // Plain ranges do not depend on the locale, and no byte of a non-ASCII UTF-8 character falls
    // in them: "Café 24!" becomes "Caf24".
    const bool ascii_letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (ascii_letter_or_digit) stem += c;
  }
  // The stem is never empty, but it is not unique: "a b" and "ab" both give "ab".
  return stem.empty() ? "unnamed" : stem;
}

}  // namespace quesk::engine
