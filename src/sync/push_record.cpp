/*
 * Builds the JSON record of one project that the sync pass posts to the account service.
 * serialize_sync_project_record joins the project's own members with values built for its options,
 * its job and its clips. Absent optional values are sent as null rather than left out, so the set
 * of members stays the same from project to project. Times go through format_moment, and paths are
 * made valid UTF-8. Spec documents and the source size are read from disk as the record is built,
 * and a failed read gives null or 0 instead of stopping the push.
 */
#include <cmath>
#include <system_error>

#include "core/files.h"
#include "core/unicode.h"
#include "records/value_helpers.h"
#include "sync/moment.h"
#include "sync/sync.h"

namespace quesk::sync {

namespace fs = std::filesystem;

namespace {

// A path that is not UTF-8 goes as its text with each bad sequence replaced.
json::Value path_text(const fs::path& path) { return core::valid_text(path.native()); }

// A named function, so that or_null can take it as a converter for optional lists.
json::Value strings_to_json_array(const std::vector<std::string>& texts) { return json::Value(texts); }

// JSON has no form for NaN or infinity, so these go as null.
json::Value number(double value) { return std::isfinite(value) ? json::Value(value) : json::Value(); }

// The converter runs on a present value alone, so it need not handle absence itself.
template <class T, class F>
json::Value or_null(const std::optional<T>& value, F&& convert) {
  return value ? json::Value(convert(*value)) : json::Value();
}

template <class T>
json::Value or_null(const std::optional<T>& value) {
  return value ? json::Value(*value) : json::Value();
}

// Zero is a present time and goes as "1970-01-01T00:00:00.000Z"; null stands for no time at all.
json::Value moment_or_null(const std::optional<std::uint64_t>& ms) { return or_null(ms, format_moment); }

// An absent optional list goes as null, while an empty list stays an empty array.
// combine_clip_ranges is sent as true only when there are ranges to combine: with clip_ranges
// empty it goes as false, whatever the option says.
json::Value options_value(const records::JobOptions& o) {
  return {
      {"allowed_layouts", or_null(o.allowed_layouts, strings_to_json_array)},
      {"aspect_ratios", strings_to_json_array(o.aspect_ratios)},
      {"brand_ducking", or_null(o.brand_ducking)},
      {"brand_highlight", or_null(o.brand_highlight)},
      {"brand_hook_card", or_null(o.brand_hook_card)},
      {"brand_hook_seconds", or_null(o.brand_hook_seconds, number)},
      {"brand_kit_id", or_null(o.brand_kit_id)},
      {"brand_logo_corner", or_null(o.brand_logo_corner)},
      {"brand_logo_opacity", or_null(o.brand_logo_opacity, number)},
      {"brand_logo_path", or_null(o.brand_logo_path)},
      {"brand_logo_scale", or_null(o.brand_logo_scale, number)},
      {"brand_music_gain", or_null(o.brand_music_gain, number)},
      {"brand_music_path", or_null(o.brand_music_path)},
      {"brand_outline", or_null(o.brand_outline)},
      {"brand_scale", or_null(o.brand_scale, number)},
      {"brand_text", or_null(o.brand_text)},
      {"brand_uppercase", or_null(o.brand_uppercase)},
      {"caption_style", o.caption_style},
      {"captions", o.captions},
      {"clip_count", o.clip_count},
      {"clip_length", o.clip_length},
      {"clip_ranges", records::spans_to_json_value(o.clip_ranges)},
      {"combine_clip_ranges", !o.clip_ranges.empty() && o.combine_clip_ranges},
      {"describe_clips", o.describe_clips},
      {"language", or_null(o.language)},
      {"layout", or_null(o.layout)},
      {"pace", o.pace},
      {"pin_first_speaker", o.pin_first_speaker},
      {"preset", o.preset},
      {"prompt", or_null(o.prompt)},
      {"subject_tracking", o.subject_tracking},
      {"transcribe", o.transcribe},
      {"translate", strings_to_json_array(o.translate)},
  };
}

// A job without a start, finish or failure reason sends null for that member. The state goes as
// its enum name, not as a number.
json::Value job_value(const records::JobSummary& job) {
  return {
      {"engine_job_id", job.engine_job_id.to_string()},    {"failure_reason", or_null(job.failure_reason)},
      {"finished_at", moment_or_null(job.finished_at_ms)}, {"processing_ms", job.processing_ms},
      {"source_duration_ms", job.source_duration_ms},      {"started_at", moment_or_null(job.started_at_ms)},
      {"state", std::string(json::enum_name(job.state))},  {"working_directory", path_text(job.working_directory)},
  };
}

// The clip's spec document; null when it has none or it does not read as JSON.
json::Value spec_document(const std::optional<fs::path>& spec_path) {
  if (!spec_path) return {};
  std::string bytes;
  // read_whole answers an error, so a true result means the read failed and the bytes must not be
  // used.
  if (core::read_whole(*spec_path, bytes)) return {};
  auto document = json::parse_value(bytes);
  return document ? std::move(*document) : json::Value();
}

// Reads the clip's spec file anew on each call, so the record carries the spec as it is on disk at
// that moment. A missing explanation and a score that is not finite both become null.
json::Value clip_value(const records::Clip& clip) {
  return {
      {"aspect_ratio", clip.aspect_ratio},
      {"cover_path", or_null(clip.cover_path, path_text)},
      {"description", or_null(clip.description)},
      {"edited_at", moment_or_null(clip.edited_at_ms)},
      {"end_ms", clip.end_ms},
      {"excerpt", clip.excerpt},
      {"explanation", clip.explanation.value_or(json::Value())},
      {"hashtags", strings_to_json_array(clip.hashtags)},
      {"layout", clip.layout},
      {"path", path_text(clip.path)},
      {"prompt_match", or_null(clip.prompt_match)},
      {"rank", clip.rank},
      {"removed_ms", clip.removed_ms},
      {"score", number(clip.score)},
      {"spec", spec_document(clip.spec_path)},
      {"start_ms", clip.start_ms},
      {"title", or_null(clip.title)},
      {"verdict", or_null(clip.verdict, [](records::ClipVerdict v) { return std::string(json::enum_name(v)); })},
      {"verdict_at", moment_or_null(clip.verdict_at_ms)},
  };
}

// Uses the overload that reports through an error code instead of throwing. On failure file_size
// returns the largest value of its type, so the error has to be tested before the size is used. A
// 0 may mean an empty source or one that could not be measured.
std::uint64_t size_or_zero(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

json::Value serialize_sync_project_record(const records::Project& project) {
  // Starts as an explicit array, so a project without clips sends an empty array rather than null.
  // The clips keep the project's order.
  json::Value clips = json::Value::array();
  for (const auto& clip : project.clips) clips.push_back(clip_value(clip));
  return {
      {"clips", std::move(clips)},
      {"created_at", format_moment(project.created_at_ms)},
      {"job", job_value(project.job)},
      {"name", project.name},
      {"options", options_value(project.options)},
      {"source",
       {{"duration_ms", project.job.source_duration_ms},
        {"filename", project.source_filename},
        {"path", path_text(project.source_path)},
        {"size_bytes", size_or_zero(project.source_path)}}},
      {"uploads_clips", project.uploads_clips},
      {"uuid", project.id.to_string()},
  };
}

}  // namespace quesk::sync
