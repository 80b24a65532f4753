/*
 * Assembles the editor's clip document in one pass and lists the files a spec refers to. The build
 * finds the clip record by rank and the span in the spec, then hands the spec to one builder per
 * section; captions, waveform and silence also get the span, to place clip times in the recording.
 * A missing clip record, audio analysis or media description does not stop it: the parts that
 * depend on them become null, zero or empty. Nothing is kept between calls, so facts read from
 * disk are read afresh for each document.
 */
#include "editor/clip_document.h"

#include <chrono>
#include <cmath>

#include "core/files.h"
#include "editor/sections.h"

namespace quesk::editor {

namespace {

constexpr std::string_view spec_suffix = ".spec.json";

// Null when no clip has the rank; the document is then built from the spec and project alone. The
// pointer is into project.clips and lives no longer than that.
const records::Clip* clip_of_rank(const records::Project& project, std::uint64_t rank) {
  for (const auto& clip : project.clips)
    if (clip.rank == rank) return &clip;
  return nullptr;
}

// A file that cannot be read and one that does not parse give the same empty result, so callers
// treat a damaged file as an absent one.
std::optional<Value> read_json_file(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) return std::nullopt;
  auto value = json::parse_value(*bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A width or height of 0 means the size is not known, as an empty frame_rate does for the rate.
struct MediaDescription {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::optional<double> frame_rate;
};

MediaDescription media_description(const records::Project& project) {
  MediaDescription description;
  const auto media = read_json_file(project.job.working_directory / "media.json");
  const Value* video = media ? member(&*media, "video") : nullptr;
  if (!video) return description;
  // The size players show, upright and with square pixels, as the engine frames and renders it;
  // a work folder from before the engine wrote it has the stored size and the turn alone.
  const auto shown_width = whole_number(member(video, "width")).value_or(0);
  const auto shown_height = whole_number(member(video, "height")).value_or(0);
  // Both shown sizes are needed; with one of them missing or 0 the stored pair is used, so the two
  // kinds are never mixed.
  if (shown_width > 0 && shown_height > 0) {
    description.width = shown_width;
    description.height = shown_height;
  } else {
    const auto rotation = text_at(*video, "/rotation");
    const bool on_its_side = rotation == "quarter" || rotation == "three_quarter";
    const auto coded_width = whole_number(member(video, "coded_width")).value_or(0);
    const auto coded_height = whole_number(member(video, "coded_height")).value_or(0);
    // A quarter turn either way swaps the sides: stored 1920 by 1080 becomes 1080 by 1920. Without
    // a rotation the stored order stands.
    description.width = on_its_side ? coded_height : coded_width;
    description.height = on_its_side ? coded_width : coded_height;
  }
  // The nominal rate is preferred and the average is the fallback. Both parts of the fraction must
  // be above zero, which also keeps the division from being by zero: 30000 over 1001 gives about
  // 29.97.
  for (const char* name : {"nominal_frame_rate", "average_frame_rate"}) {
    const auto numerator = number_at(*video, std::string("/") + name + "/numerator");
    const auto denominator = number_at(*video, std::string("/") + name + "/denominator");
    if (numerator && denominator && *numerator > 0 && *denominator > 0) {
      description.frame_rate = *numerator / *denominator;
      break;
    }
  }
  return description;
}

// A plain cut: recording segments in order, each untouched, and no added media.
bool is_plain_cut(const Value& spec, const Value& segments) {
  if (const Value* media = at(spec, "/source/media"); media && media->is_array() && !media->empty()) return false;
  const Value neutral = neutral_colour_grade();
  // Minus infinity lets the first segment pass the order check whatever its start.
  double previous_start = -std::numeric_limits<double>::infinity();
  for (const auto& segment : segments) {
    if (const Value* media = member(&segment, "media"); media && !media->is_null()) return false;
    // An absent kind counts as the ordinary one here and for framing below; only a kind that is
    // present and different ends the plain cut.
    if (const auto kind = text_at(segment, "/audio/kind"); kind && *kind != "linked") return false;
    if (const Value* transition = member(&segment, "transition"); transition && !transition->is_null()) return false;
    if (const auto kind = text_at(segment, "/framing/kind"); kind && *kind != "auto") return false;
    // The small tolerance lets a speed that is 1 apart from floating-point rounding count as
    // unchanged.
    if (const auto speed = number_at(segment, "/speed"); speed && std::fabs(*speed - 1) > 1e-9) return false;
    if (read_colour_grade(segment) != neutral) return false;
    const double start = number_or(segment, "/source/start", 0);
    // Starts may repeat but not go back: 0, 5000, 5000 is in order, while 5000, 2000 is a
    // rearranged cut. A segment without a start counts as starting at 0.
    if (start < previous_start) return false;
    previous_start = start;
  }
  return true;
}

Value edit_entry(const Value& spec) {
  Value segments = Value::array();
  if (const Value* list = at(spec, "/source/edit/segments"); list && list->is_array())
    for (const auto& segment : *list)
      segments.push_back({{"source", copy_start_end(member(&segment, "source"))},
                          {"output", copy_start_end(member(&segment, "output"))}});
  Value removals = Value::array();
  if (const Value* list = at(spec, "/source/edit/removals"); list && list->is_array())
    for (const auto& removal : *list)
      removals.push_back(
          {{"range", copy_start_end(member(&removal, "range"))}, {"reason", text_at(removal, "/reason").value_or("")}});
  return {{"segments", std::move(segments)}, {"removals", std::move(removals)}};
}

Value waveform_entry(const Value* audio, double span_start, double span_end) {
  if (!audio) return nullptr;
  const auto window = number_at(*audio, "/envelope/window");
  const Value* levels = at(*audio, "/envelope/levels_db");
  // The negated comparison also turns away a NaN window, and a window of zero must not reach the
  // divisions below.
  if (!window || !(*window > 0) || !levels || !levels->is_array() || levels->empty()) return nullptr;
  const auto index = [](double value) -> std::size_t {
    // Converting a negative, NaN or too large double to an integer is undefined in C++, so those
    // are handled before the cast. The negated test catches NaN along with zero and negatives, and
    // the limit below is 2 to the power 64.
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(value);
  };
  // Rounding outwards keeps levels that the span covers only in part. With a window of 50 and a
  // span of 1020 to 3010, first is 20 and end is 61, so levels 20 to 60 are taken.
  const std::size_t first = index(std::floor(span_start / *window));
  const std::size_t end = std::min(index(std::ceil(span_end / *window)), levels->size());
  // Holds when the span is empty or reversed, or starts after the last level; there is then no
  // waveform to show.
  if (first >= end) return nullptr;
  const auto values = levels_db_values(*levels, first, end);
  Value overview = summarize_levels(values, *window, 1500);
  Value detail = summarize_levels(values, *window, 6000);
  const Value& overview_window = overview["windowMs"];
  const Value& detail_window = detail["windowMs"];
  // The second summary is sent only when its window is smaller than the first's. For a short span
  // both may come out alike, and sending the same levels twice would add nothing.
  const bool finer =
      overview_window.is_number() && std::isfinite(overview_window.get<double>()) &&
      (!std::isfinite(detail_window.get<double>()) || detail_window.get<double>() < overview_window.get<double>());
  return {
      {"windowMs", overview_window}, {"levelsDb", overview["levelsDb"]}, {"detail", finer ? detail : Value(nullptr)}};
}

Value marker_entry(std::size_t index, const Value& marker) {
  // The id is the marker's position in the spec, so it changes when an earlier marker is removed.
  return {{"id", "marker-" + std::to_string(index)},
          {"atMs", whole_number(member(&marker, "at_ms")).value_or(0)},
          {"durationMs", whole_number(member(&marker, "duration_ms")).value_or(0)},
          {"name", text_at(marker, "/name").value_or("")},
          {"description", text_at(marker, "/description").value_or("")},
          {"category", text_at(marker, "/category").value_or("general")},
          {"notes", map_objects(member(&marker, "notes"), marker_note_entry)},
          {"resolved", boolean_at(marker, "/resolved").value_or(false)}};
}

std::optional<std::uint64_t> modified_ms(const std::filesystem::path& file) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(file, error);
  // A missing or unreadable file gives no time instead of an exception, because the error_code
  // overload is used.
  if (error) return std::nullopt;
  const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  // The time is cut down to the whole second and then given in milliseconds: 1234.9 seconds
  // becomes 1234000. Times before 1970 are reported as unknown, since the result is unsigned.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  if (seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(seconds) * 1000;
}

std::optional<Value> rendered_record(const records::Clip& clip) {
  if (!clip.spec_path) return std::nullopt;
  const std::string& text = clip.spec_path->native();
  if (!json::is_valid_utf8(text) || !text.ends_with(spec_suffix)) return std::nullopt;
  // The record lies beside the spec under the same stem: "clip-1.spec.json" leads to
  // "clip-1.rendered.json". The suffix test above guarantees that the subtraction cannot wrap.
  return read_json_file(text.substr(0, text.size() - spec_suffix.size()) + ".rendered.json");
}

Value render_entry(const records::Project& project, const records::Clip* clip, const Value& spec) {
  Value out = Value::object();
  out["needsRender"] = false;
  out["url"] = nullptr;
  out["coverUrl"] = nullptr;
  // Without a clip record there is no file to show or compare, so the values set above stand.
  if (clip) {
    const auto rendered = rendered_record(*clip);
    // A missing rendered record is passed on as null and a missing clip file as no time, leaving
    // clip_needs_render to judge both cases.
    out["needsRender"] = clip_needs_render(spec, rendered ? &*rendered : nullptr, modified_ms(clip->path));
    out["url"] = asset_url(clip->path);
    if (clip->cover_path) out["coverUrl"] = asset_url(*clip->cover_path);
  }
  out["failure"] = nullptr;
  out["working"] = !records::is_end_state(project.job.state);
  out["progress"] = nullptr;
  out["previewUrl"] = nullptr;
  out["previewMadeAt"] = nullptr;
  return out;
}

Value capabilities_entry(const records::Project& project) {
  // Following needs the recording and its proxy both on disk. The recorded removal is tested
  // first, so for a removed source the disk is not asked.
  const bool can_follow = !project.source_removed_at_ms && names_regular_file(project.source_path) &&
                          names_regular_file(project.job.working_directory / "proxy.mp4");
  Value out = Value::object();
  for (const char* always : {"rerenderable", "canChangeAspectRatio", "canAddMedia", "canFindFootage", "canPreview"})
    out[always] = true;
  out["canFollow"] = can_follow;
  return out;
}

}  // namespace

json::Value build_clip_document(const records::Project& project, std::uint64_t rank, const json::Value& spec,
                                const json::Value* audio) {
  const records::Clip* clip = clip_of_rank(project, rank);
  const double span_start = read_number_at_keys(spec, {"source", "span", "start"}).value_or(0);
  const double span_end = read_number_at_keys(spec, {"source", "span", "end"}).value_or(0);
  // Clips cut at given ranges are marked as unscored and count as manual uploads. A clip of "full"
  // length is a manual upload too, but stays marked as scored.
  const bool cut_by_ranges = !project.options.clip_ranges.empty();
  const MediaDescription description = media_description(project);

  Value document = Value::object();
  document["origin"] = project.options.clip_length == "full" || cut_by_ranges ? "manual_upload" : "generated_clip";
  Value hashtags = Value::array();
  if (clip)
    for (const auto& tag : clip->hashtags) hashtags.push_back(tag);
  document["clip"] = {{"id", project.id.to_string() + "-" + std::to_string(rank)},
                      {"rank", rank},
                      {"title", clip && clip->title ? Value(*clip->title) : Value(nullptr)},
                      {"description", clip && clip->description ? Value(*clip->description) : Value(nullptr)},
                      {"hashtags", std::move(hashtags)},
                      {"excerpt", clip ? clip->excerpt : std::string()},
                      {"score", clip ? clip->score : 0.0},
                      {"scored", !cut_by_ranges}};
  document["project"] = {{"id", project.id.to_string()}, {"name", project.name}};
  // The rate in the job record wins; the one worked out from media.json fills in only when the job
  // has none.
  const auto frame_rate = project.job.source_frame_rate ? project.job.source_frame_rate : description.frame_rate;
  document["source"] = {{"durationMs", project.job.source_duration_ms},
                        {"spanStartMs", span_start},
                        {"spanEndMs", span_end},
                        {"width", description.width},
                        {"height", description.height},
                        {"frameRate", frame_rate ? Value(*frame_rate) : Value(nullptr)}};
  document["edit"] = edit_entry(spec);

  Value media = Value::array();
  if (const Value* list = at(spec, "/source/media"); list && list->is_array())
    for (const auto& item : *list)
      if (auto entry = media_entry(project, item)) media.push_back(std::move(*entry));
  document["media"] = std::move(media);

  Value sequence = Value::array();
  if (const Value* segments = at(spec, "/source/edit/segments");
      segments && segments->is_array() && !segments->empty() && !is_plain_cut(spec, *segments))
    for (std::size_t i = 0; i < segments->size(); ++i) sequence.push_back(sequence_section(spec, i, (*segments)[i]));
  document["sequence"] = std::move(sequence);

  document["frame"] = frame_section(spec, project.media);
  document["follow"] = follow_section(at(spec, "/follow"));
  document["captions"] = caption_section(spec, span_start);
  Value overlays = Value::array();
  if (const Value* list = at(spec, "/overlays"); list && list->is_array())
    for (std::size_t i = 0; i < list->size(); ++i) overlays.push_back(overlay_section(i, (*list)[i]));
  document["overlays"] = std::move(overlays);
  const Value* broll = at(spec, "/broll_slots");
  // The slots are copied as the spec has them, with its own member names, unlike the sections
  // rebuilt above.
  document["brollSlots"] = broll ? *broll : Value::array();
  document["audio"] = audio_section(spec, project.media);
  document["waveform"] = waveform_entry(audio, span_start, span_end);
  document["silence"] = audio ? silence_in_span(at(*audio, "/silence"), span_start, span_end) : Value(nullptr);
  const auto cover = read_number_at_keys(spec, {"cover", "at_ms"});
  document["cover"] = cover ? Value{{"atMs", *cover}} : Value(nullptr);
  document["shapes"] = Value::array();
  document["render"] = render_entry(project, clip, spec);
  document["capabilities"] = capabilities_entry(project);
  const Value* edited = member(&spec, "edited_at_ms");
  // Copied as stored, not converted, so a whole number stays whole; a value of another type
  // becomes null.
  document["editedAtMs"] = edited && edited->is_number() ? *edited : Value(nullptr);
  document["revision"] = whole_number(at(spec, "/revision")).value_or(0);
  Value markers = Value::array();
  if (const Value* list = at(spec, "/markers"); list && list->is_array())
    for (std::size_t i = 0; i < list->size(); ++i) markers.push_back(marker_entry(i, (*list)[i]));
  document["markers"] = std::move(markers);
  document["transcribed"] = project.options.transcribe;
  document["preparing"] = nullptr;
  return document;
}

std::vector<std::string> clip_document_file_paths(const json::Value& spec) {
  std::vector<std::string> paths;
  // Takes a pointer so that lookups that found nothing can be passed straight in. Null and
  // non-string values are skipped, but an empty string is kept as a path.
  const auto add = [&](const Value* value) {
    if (value && value->is_string()) paths.push_back(value->get<std::string>());
  };
  if (const Value* media = at(spec, "/source/media"); media && media->is_array())
    for (const auto& item : *media) add(&item);
  if (const Value* overlays = at(spec, "/overlays"); overlays && overlays->is_array())
    for (const auto& overlay : *overlays) add(at(overlay, "/kind/path"));
  if (const Value* layers = at(spec, "/audio/layers"); layers && layers->is_array())
    for (const auto& layer : *layers) add(member(&layer, "path"));
  add(at(spec, "/frame/filler/path"));
  add(at(spec, "/audio/music/path"));
  return paths;
}

}  // namespace quesk::editor
