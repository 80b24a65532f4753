/*
 * Defines the options of a run as plain data, together with the record that maps each member to
 * its JSON name. Fallbacks are stated twice, as member initialisers for an object made in code and
 * in record() for a member missing from JSON, and the two must agree. Functions shared by both
 * places keep the model, shapes and clip length in step; the plain true and false values have to
 * be matched by hand. Settings held as optional keep "not given" apart from every real value.
 */
#pragma once
// The settings that tell the engine how to turn one project's source into clips.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "records/clip_range.h"

namespace quesk::records {

// Functions rather than constants, because the members they fill are strings and a vector that own
// their contents; each call returns a fresh object.
std::string default_model();
std::vector<std::string> default_aspect_ratios();
std::string default_auto();

// A bare JobOptions{} is not a full set of options: preset, caption_style and pace are empty and
// clip_count is 0. Start from default_job_options() when those need values.
struct JobOptions {
  std::string preset;
  std::optional<std::string> layout;
  std::string caption_style;
  std::string pace;
  std::optional<std::string> brand_highlight;
  std::optional<std::string> brand_text;
  std::optional<std::string> brand_outline;
  // Three states: absent, true and false. Testing only whether the optional holds something would
  // take an explicit false for a yes.
  std::optional<bool> brand_uppercase;
  std::optional<double> brand_scale;
  std::optional<std::uint64_t> brand_kit_id;
  std::optional<std::string> brand_logo_path;
  std::optional<std::string> brand_logo_corner;
  std::optional<double> brand_logo_scale;
  std::optional<double> brand_logo_opacity;
  std::optional<std::string> brand_music_path;
  std::optional<double> brand_music_gain;
  std::optional<bool> brand_ducking;
  std::optional<bool> brand_hook_card;
  std::optional<double> brand_hook_seconds;
  std::string model = default_model();
  std::optional<std::string> language;
  std::vector<std::string> translate;
  std::vector<std::string> aspect_ratios = default_aspect_ratios();
  std::optional<std::string> prompt;
  std::string clip_length = default_auto();
  bool subject_tracking = true;
  bool captions = true;
  bool transcribe = true;
  std::uint64_t clip_count = 0;
  std::vector<ClipRange> clip_ranges;
  bool combine_clip_ranges = false;
  bool pin_first_speaker = false;
  // Absent and an empty list are different values here, unlike translate and clip_ranges, where a
  // missing member is read as an empty list.
  std::optional<std::vector<std::string>> allowed_layouts;
  bool describe_clips = true;
  bool preview = false;

  // Compares every member exactly: list order counts, so "9:16","1:1" differs from "1:1","9:16",
  // and an absent optional differs from one holding false or 0.
  friend bool operator==(const JobOptions&, const JobOptions&) = default;

  // Built on the first call and shared by reference afterwards; the language makes that first
  // construction safe across threads. The fields stand in the order of the members, and that order
  // is part of the format because the array form goes by position: inserting one in the middle
  // shifts all that follow. A member added to the struct but not here is neither read nor written
  // through this record.
  static const auto& record() {
    using J = JobOptions;
    // brand_highlight has no fallback: the array form must reach it.
    static const auto r = json::record<J>(
        "JobOptions",  //
        json::field("preset", &J::preset), json::field("layout", &J::layout).trailing(),
        json::field("caption_style", &J::caption_style), json::field("pace", &J::pace),
        json::field("brand_highlight", &J::brand_highlight), json::field("brand_text", &J::brand_text).trailing(),
        json::field("brand_outline", &J::brand_outline).trailing(),
        json::field("brand_uppercase", &J::brand_uppercase).trailing(),
        json::field("brand_scale", &J::brand_scale).trailing(),
        json::field("brand_kit_id", &J::brand_kit_id).trailing(),
        json::field("brand_logo_path", &J::brand_logo_path).trailing(),
        json::field("brand_logo_corner", &J::brand_logo_corner).trailing(),
        json::field("brand_logo_scale", &J::brand_logo_scale).trailing(),
        json::field("brand_logo_opacity", &J::brand_logo_opacity).trailing(),
        json::field("brand_music_path", &J::brand_music_path).trailing(),
        json::field("brand_music_gain", &J::brand_music_gain).trailing(),
        json::field("brand_ducking", &J::brand_ducking).trailing(),
        json::field("brand_hook_card", &J::brand_hook_card).trailing(),
        json::field("brand_hook_seconds", &J::brand_hook_seconds).trailing(),
        json::field("model", &J::model).or_value(default_model()), json::field("language", &J::language).trailing(),
        json::field("translate", &J::translate).or_default(),
        json::field("aspect_ratios", &J::aspect_ratios).or_value(default_aspect_ratios()),
        json::field("prompt", &J::prompt).trailing(),
        json::field("clip_length", &J::clip_length).or_value(default_auto()),
        json::field("subject_tracking", &J::subject_tracking).or_value(true),
        json::field("captions", &J::captions).or_value(true), json::field("transcribe", &J::transcribe).or_value(true),
        json::field<json::UsizeCodec>("clip_count", &J::clip_count),
        json::field("clip_ranges", &J::clip_ranges).or_default(),
        json::field("combine_clip_ranges", &J::combine_clip_ranges).or_value(false),
        json::field("pin_first_speaker", &J::pin_first_speaker).or_value(false),
        json::field("allowed_layouts", &J::allowed_layouts).trailing(),
        json::field("describe_clips", &J::describe_clips).or_value(true), json::field("preview", &J::preview));
    return r;
  }
};

// Reads the options where the reader stands; a failure names the position reached.
Result<JobOptions> read_job_options(json::TextReader& reader);
// Reads the options from a parsed command argument; a failure carries no position.
Result<JobOptions> job_options_from_value(const json::Value& value);
// Why the value is not a run's options; empty when it is.
std::string job_options_problem(const json::Value& value);
// The whole default record, with values for the required members too.
JobOptions default_job_options();

}  // namespace quesk::records
