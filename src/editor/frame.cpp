/*
 * Builds the frame section from the spec's /frame object. crop_and_layout_section reads the crop
 * keyframes, layout and panes and works on its own; frame_section starts from its result, moves
 * old keyframe times to recording times, then adds sizes, safe zones, manual framing, marker,
 * fallback and filler. The time step has to follow the crop step, as it rewrites the timeMs values
 * that step wrote.
 */
#include "editor/sections.h"

#include <string>

namespace quesk::editor {

namespace {

constexpr int current_version = 7;

// The crop's width and height are left out here; crop_and_layout_section takes them once, from the
// first keyframe.
Value keyframe_entry(const Value& keyframe) {
  Value out = Value::object();
  out["timeMs"] = number_or(keyframe, "/time", 0.0);
  out["x"] = number_or(keyframe, "/crop/x", 0.0);
  out["y"] = number_or(keyframe, "/crop/y", 0.0);
  out["punch"] = number_or(keyframe, "/punch", 1.0);
  return out;
}

// Before version 7 keyframe times were clip times; they become recording
// times from the span start through the first recording segment holding them.
double source_time_of(const Value& spec, double time) {
  const Value* segments = at(spec, "/source/edit/segments");
  if (!segments || !segments->is_array()) return time;
  const double span_start = number_or(spec, "/source/span/start", 0);
  for (const auto& segment : *segments) {
    // A segment with its own media does not show the recording, so it can't map a clip time back
    // to it.
    if (const Value* media = member(&segment, "media"); media && !media->is_null()) continue;
    const auto output_start = number_at(segment, "/output/start");
    const auto output_end = number_at(segment, "/output/end");
    const auto source_start = number_at(segment, "/source/start");
    if (!output_start || !output_end || !source_start) continue;
    // Ends are inclusive, so at a shared boundary the earlier segment in the list wins. Output
    // 5000 to 8000, source start 70000 and span start 60000 turn time 6000 into 6000 - 5000 +
    // 70000 - 60000 = 11000, counted from the span start.
    if (*output_start <= time && time <= *output_end) return time - *output_start + *source_start - span_start;
  }
  return time;
}

// A missing or non-numeric version counts as old.
bool is_old_document(const Value& spec) {
  const auto version = number_at(spec, "/version");
  return !version || *version < current_version;
}

Value manual_entry(const Value& manual) {
  Value keyframes = Value::array();
  // Elements are not filtered: one that isn't an object still gives a keyframe, at 0 ms, centred,
  // with punch 1.
  if (const Value* list = member(&manual, "keyframes"); list && list->is_array())
    for (const auto& keyframe : *list)
      keyframes.push_back({{"sourceMs", whole_number(member(&keyframe, "source_ms")).value_or(0)},
                           {"x", number_or(keyframe, "/center/x", 0.5)},
                           {"y", number_or(keyframe, "/center/y", 0.5)},
                           {"punch", number_or(keyframe, "/punch", 1.0)}});
  Value out = Value::object();
  out["zoom"] = number_or(manual, "/zoom", 1.0);
  out["keyframes"] = std::move(keyframes);
  out["automatic"] = text_at(manual, "/automatic").value_or("blurred_background");
  return out;
}

Value marker_entry(const Value* marker) {
  const Value* paths = member(marker, "paths");
  if (!paths || !paths->is_array()) return nullptr;
  Value lists = Value::array();
  // One list per path, even when a path is not an array and its list is empty, so path positions
  // are kept.
  for (const auto& path : *paths) lists.push_back(map_objects(&path, marker_path_point));
  return {{"paths", std::move(lists)}};
}

Value filler_entry(const std::string& path, const Value& spec, const std::vector<records::ProjectMedia>& media) {
  const records::ProjectMedia* match = nullptr;
  for (const auto& item : media)
    if (item.path == path) {
      match = &item;
      break;
    }
  // Both URLs and the duration need the file itself to exist, and the proxy URL needs the proxy
  // file as well. The name is given even for a missing file.
  const bool present = names_regular_file(path);
  Value out = Value::object();
  out["path"] = path;
  out["fromMs"] = whole_number(at(spec, "/frame/filler/from_ms")).value_or(0);
  out["name"] = match ? match->name : file_name_text(path);
  out["url"] = present ? Value(asset_url(path)) : Value(nullptr);
  out["proxyUrl"] = present && match && match->proxy_path && names_regular_file(*match->proxy_path)
                        ? Value(asset_url(*match->proxy_path))
                        : Value(nullptr);
  out["durationMs"] = present && match && match->duration_ms ? Value(*match->duration_ms) : Value(nullptr);
  return out;
}

}  // namespace

Value crop_and_layout_section(const Value* reframe) {
  Value keyframes = Value::array();
  if (const Value* list = member(reframe, "keyframes"); list && list->is_array())
    for (const auto& keyframe : *list) keyframes.push_back(keyframe_entry(keyframe));
  // at() and member() accept a null reframe, but number_or and text_at take a reference, hence the
  // tests on reframe further down.
  const Value* first_crop = at(reframe, "/keyframes/0/crop");
  const Value* panes = member(reframe, "panes");
  const Value* fitted = member(reframe, "fitted");

  Value out = Value::object();
  out["layout"] = reframe ? text_at(*reframe, "/layout").value_or("blurred_background") : "blurred_background";
  out["keyframes"] = std::move(keyframes);
  out["cropWidth"] = first_crop ? number_or(*first_crop, "/width", 1.0) : 1.0;
  out["cropHeight"] = first_crop ? number_or(*first_crop, "/height", 1.0) : 1.0;
  out["panes"] = panes ? *panes : Value::array();
  out["frameStrip"] = reframe ? number_or(*reframe, "/frame_strip", 0.0) : 0.0;
  // Written only when true; otherwise the key is absent, not false.
  if (fitted && fitted->is_boolean() && fitted->get<bool>()) out["fitted"] = true;
  return out;
}

Value frame_section(const Value& spec, const std::vector<records::ProjectMedia>& media) {
  const Value* reframe = at(spec, "/frame/reframe");
  const Value* manual = at(spec, "/frame/manual");
  Value frame = crop_and_layout_section(reframe);
  // Only old documents with a manual object are converted. keyframe_entry stored timeMs as a
  // double, so the get below finds a number.
  if (is_old_document(spec) && manual && manual->is_object())
    for (auto& keyframe : frame["keyframes"])
      keyframe["timeMs"] = source_time_of(spec, keyframe["timeMs"].get<double>());

  // Only non-negative integers count for a side, and each side falls back alone: a width of 1
  // without a height gives "1:16".
  const auto side = [&](const char* name, std::uint64_t fallback) {
    return std::to_string(whole_number(at(reframe, std::string("/aspect_ratio/") + name)).value_or(fallback));
  };
  const auto zone = [&](const char* name, double fallback) {
    return reframe ? number_or(*reframe, std::string("/safe_zones/") + name, fallback) : fallback;
  };
  const Value* fallback = member(reframe, "fallback");
  const auto filler_path = text_at(spec, "/frame/filler/path");

  frame["width"] = read_number_at_keys(spec, {"frame", "width"}).value_or(1080);
  frame["height"] = read_number_at_keys(spec, {"frame", "height"}).value_or(1920);
  frame["aspectRatio"] = side("width", 9) + ":" + side("height", 16);
  frame["safeZones"] = {{"top", zone("top", 0.08)},
                        {"bottom", zone("bottom", 0.18)},
                        {"left", zone("left", 0.05)},
                        {"right", zone("right", 0.12)}};
  frame["subjectCoverage"] = reframe ? number_or(*reframe, "/subject_coverage", 0.0) : 0.0;
  frame["manual"] = manual && manual->is_object() ? manual_entry(*manual) : Value(nullptr);
  frame["marker"] = marker_entry(at(spec, "/frame/marker"));
  frame["fallback"] = fallback && fallback->is_object() ? *fallback : Value(nullptr);
  frame["filler"] = filler_path ? filler_entry(*filler_path, spec, media) : Value(nullptr);
  return frame;
}

}  // namespace quesk::editor
